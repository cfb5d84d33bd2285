#pragma once
// Why a serial device cannot be opened, as far as the file system tells, and the line that
// tells the operator what to do when it is a matter of permission. Serial devices belong to
// the group dialout on Debian, and a user outside it may not open them; the window and
// kt7604ctl print the same hint.

#include <optional>
#include <string>

namespace kt7604 {

enum class DeviceAccess {
    Allowed,  // read and write are permitted (the device may still be busy or fail to open)
    Missing,  // no such device
    Denied,   // it exists, and this process may not read and write it
};

// Checked with the process's effective user and groups, as an open would be.
DeviceAccess CheckDeviceAccess(const std::string& device);

// "no permission to open DEVICE: add yourself to the group dialout with
// `sudo usermod -aG dialout $USER`, then log in again", naming the device's group when it is
// not dialout.
std::string PermissionHint(const std::string& device);

// The hint when the device exists and this process may not open it; nullopt otherwise.
std::optional<std::string> OpenFailureHint(const std::string& device);

}  // namespace kt7604
