#pragma once
// Which device and baud rate kt7604ctl uses: --port as the window's users name ports (a
// number, COM4, or a device path), --baud, and for what is not given comm.set, read as the
// window reads it.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ctl/exit_codes.h"
#include "serial/device_names.h"

namespace kt7604::ctl {

struct PortChoice {
    std::string device;
    int baud = 9600;
    // Where the device and the rate came from, as a message names it: "--port",
    // "--port 4（COM4 即 /dev/ttyS3）", a comm.set path ("~/.config/kt7604/comm.set"), with
    // the rate's own source when it differs ("--port，波特率来自 --baud").
    std::string origin;
    // The port number when the device came from one (--port 4, COM4, or comm.set), and whether
    // KT7604_COM<N> named the device.
    std::optional<int> portNumber;
    bool namedByVariable = false;
};

// "/dev/ttyS0，9600 波特，来自 …": the line as a message about it names it.
std::string DescribeLine(const PortChoice& choice);

// What to say when the device of a port number is missing: which device the number maps to,
// the variable that can name another, and the serial devices `present` (none: says so).
std::string MissingPortHint(const PortChoice& choice, const std::vector<std::string>& present);

struct PortChoiceError {
    ExitCode code;        // usage (a --port that names no port) or config (comm.set)
    std::string message;  // in the language spoken
};

// What --port and --baud give, completed from the comm.set file `commSet` when either is
// missing. comm.set's rate 0 means 9600, as in the window; without comm.set a --port alone
// runs at 9600.
std::variant<PortChoice, PortChoiceError> ChoosePort(const std::optional<std::string>& port,
                                                     const std::optional<int>& baud,
                                                     const std::filesystem::path& commSet,
                                                     const EnvironmentLookup& environment);

}  // namespace kt7604::ctl
