#pragma once
// kt7604ctl's command line, read with CLI11 into plain values. Every number on it is a
// decimal whole number ("010" is 10; "0x10" is refused), and a parameter value is checked
// against its row here, once, so that a refused command line sends nothing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ctl/exit_codes.h"

namespace kt7604::ctl {

enum class Format { Text, Csv, Json };

enum class Command {
    Read,
    Poll,
    Monitor,
    ParamGet,
    ParamSet,
    ParamSave,
    ParamLoad,
    AddressGet,
    AddressSet,
    Scan,
    Find,
    Doctor
};

// The reply timeout without --timeout, and why: at 9600 baud the longest exchange (an 8-byte
// request, a 53-byte reply) is 64 ms on the wire, a USB adapter holds bytes up to 16 ms each
// way, and the sensor needs its time to answer; 500 ms covers a slow answer with room to
// spare and still gives up on a dead line quickly.
inline constexpr std::chrono::milliseconds kDefaultTimeout{500};
inline constexpr int kDefaultRetries = 1;
// scan's own default: a station that is there answers well within it, and 247 silent
// addresses cost 247 x 100 ms instead of 247 x 500 ms. No retries by default either.
inline constexpr std::chrono::milliseconds kScanTimeout{100};
inline constexpr std::chrono::milliseconds kDefaultInterval{1000};
// doctor's queries per station without --count: enough for a pattern to show, a few seconds
// for a bus of eight.
inline constexpr long long kDoctorCount = 50;
// How long a connection to a network port may take without --connect-timeout: a gateway on
// the site's network answers a connect within milliseconds, and a host that is switched off
// costs no more than this before the program says so.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{3000};

struct Options {
    std::optional<std::string> port;
    std::optional<int> baud;
    int station = 1;                  // the first of `stations`
    std::vector<int> stations{1};     // -a: every station the command speaks to, in order
    std::string stationsTyped = "1";  // -a as given, for a message about it
    std::optional<int> timeoutMs;
    std::optional<int> retries;
    std::optional<int> connectTimeoutMs;  // network ports only
    Format format = Format::Text;

    Command command = Command::Read;
    int intervalMs = static_cast<int>(kDefaultInterval.count());
    std::optional<long long> count;   // poll, monitor: stop after this many
    std::optional<int> row;           // param get (none: all rows), param set
    std::string value;                // param set, as typed
    std::uint16_t registerValue = 0;  // param set: the register value `value` is sent as
    std::string file;                 // param save, param load
    bool dryRun = false;              // param load: show the difference, send no write
    int newAddress = 0;               // address set
    bool force = false;               // address set: no check that the new address is free
    int first = 1, last = 247;        // scan
    std::optional<int> from;          // param load: the file's station to write to every one
    bool findAll = false;             // find: on after the first sensor found
};

struct ParseOutcome {
    std::optional<Options> options;  // set when the command should run
    int exitCode = kExitOk;          // otherwise: 0 after --help or --version, else usage
    std::string out;                 // what goes to stdout (help, version)
    std::string error;               // the usage error, in the language spoken
};

ParseOutcome ParseCommandLine(const std::vector<std::string>& args);

}  // namespace kt7604::ctl
