/*
 * Resolves the text written for a port into the device to open. DeviceForPortText lets
 * PortNumberOf decide whether the text is a port number; a number goes through DeviceNameForPort,
 * and other text comes back unchanged as a path. The environment is passed in as a function, so a
 * caller can put its own lookup in place of the process's.
 */
#include "serial/device_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "toolkit/whole_number.h"

namespace kt7604 {

std::optional<std::string> ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string PortDeviceVariable(int number) {
    return "KT7604_COM" + std::to_string(number);
}

std::optional<std::string> DeviceNameForPort(int number, PortNaming naming,
                                             const EnvironmentLookup& environment) {
    // Tested before the lookup, so a variable such as KT7604_COM256 cannot bring in a port outside
    // the range.
    if (number < kFirstPortNumber || number > kLastPortNumber) {
        return std::nullopt;
    }
    // Calling an empty std::function throws, so without a lookup the system's own name is used.
    if (environment) {
        if (auto path = environment(PortDeviceVariable(number)); path && !path->empty()) {
            return path;
        }
    }
    if (naming == PortNaming::Windows) {
        return "COM" + std::to_string(number);
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

namespace {

bool AllDigits(std::string_view s) {
    // Four digits at most keeps the value within the 0..9999 that PortNumberOf passes on before it
    // dereferences the result.
    return !s.empty() && s.size() <= 4 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::optional<int> PortNumberOf(const std::string& text) {
    std::string_view s = text;
    // Windows' own name of a port, as its device manager and other tools write it.
    if (s.starts_with("\\\\.\\")) {
        s.remove_prefix(4);
        // Behind the prefix a bare number is refused, so "4" is port 4 but "\\.\4" is not.
        if (s.size() <= 3 || std::toupper(static_cast<unsigned char>(s[0])) != 'C') {
            return std::nullopt;
        }
    }
    if (s.size() > 3 && std::toupper(static_cast<unsigned char>(s[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(s[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(s[2])) == 'M') {
        s.remove_prefix(3);
    }
    if (!AllDigits(s)) {
        return std::nullopt;
    }
    return static_cast<int>(*toolkit::WholeNumberIn(s, 0, 9999));
}

std::optional<std::string> DeviceForPortText(const std::string& text,
                                             const EnvironmentLookup& environment,
                                             PortNaming naming) {
    if (const std::optional<int> number = PortNumberOf(text)) {
        return DeviceNameForPort(*number, naming, environment);
    }
    return text;
}

}  // namespace kt7604
