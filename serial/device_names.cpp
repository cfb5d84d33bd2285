#include "serial/device_names.h"

#include <cstdlib>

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
    if (number < kFirstPortNumber || number > kLastPortNumber) {
        return std::nullopt;
    }
    if (naming == PortNaming::Windows) {
        return "COM" + std::to_string(number);
    }
    if (environment) {
        if (auto path = environment(PortDeviceVariable(number)); path && !path->empty()) {
            return path;
        }
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace kt7604
