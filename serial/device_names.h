#pragma once
// Which serial device a port number names.
//
// Port numbers run from 1 to 255; any other number names no port.
//  - The environment variable KT7604_COM<N> (KT7604_COM4=/dev/ttyUSB0, KT7604_COM4=
//    rtu+tcp://10.0.0.7:4001) names the device of port N on every system.
//  - Without it, or when it is empty, port N is the system's own: "COM" + N on Windows (opened
//    as \\.\COMN, platform/serial_device.h), elsewhere /dev/ttyS<N-1>: COM1 is /dev/ttyS0,
//    the PC's first on-board UART, as Linux numbers them.

#include <functional>
#include <optional>
#include <string>

namespace kt7604 {

inline constexpr int kFirstPortNumber = 1;
inline constexpr int kLastPortNumber = 255;

enum class PortNaming { Windows, Posix };

#ifdef _WIN32
inline constexpr PortNaming kNativePortNaming = PortNaming::Windows;
#else
inline constexpr PortNaming kNativePortNaming = PortNaming::Posix;
#endif

// The value of an environment variable, nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// "KT7604_COM" + number: the variable that names the device of that port.
std::string PortDeviceVariable(int number);

// The device of port `number`; nullopt when the number names no port.
std::optional<std::string> DeviceNameForPort(
    int number, PortNaming naming = kNativePortNaming,
    const EnvironmentLookup& environment = ProcessEnvironment);

// The port number a port text names: "4", "COM4" (any case) or Windows' own "\\.\COM4", at
// most four digits; nullopt for anything else (a path). Whether the number names a port is
// DeviceNameForPort's to say.
std::optional<int> PortNumberOf(const std::string& text);

// The device a port text names, as the operator writes it in kt7604ctl's --port and the
// bridge's configuration: a port number through DeviceNameForPort, anything else taken as a
// path. nullopt for a number that names no port (0, 256).
std::optional<std::string> DeviceForPortText(
    const std::string& text, const EnvironmentLookup& environment = ProcessEnvironment,
    PortNaming naming = kNativePortNaming);

}  // namespace kt7604
