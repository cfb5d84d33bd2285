#pragma once
// Why a serial device could not be opened, told the same way by every program: the device is
// missing, another program holds it, this user may not open it, or something else, with the
// system's own words. The serial port's adapter says what its driver reported; the device is
// then looked at again here, as this process's user, to tell the cases apart. The window
// prints the dialout hint from it; kt7604ctl and the bridge print its one line of Chinese.
// Serial devices belong to the group dialout on Debian, and a user outside it may not open
// them.

#include <cstdint>
#include <optional>
#include <string>

namespace kt7604 {

enum class OpenFailure : std::uint8_t {
    None,        // the last open succeeded, or none was tried
    Missing,     // no such device file, or the port number names none
    Busy,        // another program (or another port of this one) holds the device
    Permission,  // this user may not open the device (on Linux: not in the group dialout)
    Other,       // anything else, for example a file that is not a serial device
};

struct OpenError {
    OpenFailure reason = OpenFailure::None;
    std::string device;   // the path tried; empty when the port number names none
    std::string message;  // the system's own words, empty when the open succeeded
};

// What the driver's open reported, in the terms it can tell apart.
enum class DriverRefusal : std::uint8_t {
    NotFound,  // no such device
    Refused,   // not permitted, or held elsewhere (exclusive mode, lock file): drivers report
               // both alike
    Other,
};

// Classifies a failed open of `device` from the driver's report and a fresh look at the
// device: absent, or not to be read and written by this process, decides first; a device this
// user may open that the driver refused is held by another program.
OpenError ClassifyOpenFailure(const std::string& device, DriverRefusal reported,
                              std::string message);

// One line of Simplified Chinese naming the device, for kt7604ctl's error and the bridge's
// log: "无法打开串口 DEVICE：设备不存在", "…：串口已被其他程序占用", "…：没有读写权限；" and the
// permission hint, "…：不是串口设备" or the system's message.
std::string OpenFailureText(const OpenError& error);

// The hint for an open refused for want of permission (nullopt for any other reason):
// "no permission to open DEVICE: add yourself to the group dialout with
// `sudo usermod -aG dialout $USER`, then log in again", naming the device's group when it is
// not dialout.
std::optional<std::string> OpenFailureHint(const OpenError& error);

enum class DeviceAccess {
    Allowed,  // read and write are permitted (the device may still be busy or fail to open)
    Missing,  // no such device
    Denied,   // it exists, and this process may not read and write it
};

// Checked with the process's effective user and groups, as an open would be.
DeviceAccess CheckDeviceAccess(const std::string& device);

// The permission hint itself, for `device`.
std::string PermissionHint(const std::string& device);

}  // namespace kt7604
