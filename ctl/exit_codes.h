#pragma once
// kt7604ctl's exit statuses (sysexits.h values) and the error categories of its JSON error
// lines. Scripts rely on both: they never change meaning.

#include <string>
#include <string_view>

#include "transport/line_client.h"

namespace kt7604::ctl {

enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 64,      // EX_USAGE: bad command line, or a value refused before sending
    kExitVerify = 65,     // EX_DATAERR: the value read back after a write differs
    kExitException = 69,  // EX_UNAVAILABLE: the station answered with a Modbus exception
    kExitFile = 73,       // EX_CANTCREAT: param save cannot write its file
    kExitPort = 74,  // EX_IOERR: the port cannot be opened (missing, busy, permission) or was lost
    kExitTimeout = 75,   // EX_TEMPFAIL: no reply after the retries
    kExitBadReply = 76,  // EX_PROTOCOL: a reply that failed its checks (CRC, station, length)
    kExitConfig = 78,    // EX_CONFIG: no --port and comm.set cannot be read
};

// "usage", "verify", "exception", "port", "timeout", "bad_reply", "config".
std::string_view CategoryOf(ExitCode code);

// The exit status for a failed request.
ExitCode ExitFor(transport::Outcome outcome);

// The table for --help, one line per status, in the language spoken.
std::string ExitCodeTable();

}  // namespace kt7604::ctl
