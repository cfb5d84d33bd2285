#pragma once
// Which device and baud rate kt7604ctl uses: --port as the window's users name ports (a
// number, COM4, or a device path), --baud, and for what is not given comm.set, read as the
// window reads it.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "ctl/exit_codes.h"
#include "serial/device_names.h"

namespace kt7604::ctl {

struct PortChoice {
    std::string device;
    int baud = 9600;
};

struct PortChoiceError {
    ExitCode code;        // usage (a --port that names no port) or config (comm.set)
    std::string message;  // in Chinese
};

// What --port and --baud give, completed from the comm.set file `commSet` when either is
// missing. comm.set's rate 0 means 9600, as in the window; without comm.set a --port alone
// runs at 9600.
std::variant<PortChoice, PortChoiceError> ChoosePort(const std::optional<std::string>& port,
                                                     const std::optional<int>& baud,
                                                     const std::filesystem::path& commSet,
                                                     const EnvironmentLookup& environment);

}  // namespace kt7604::ctl
