#pragma once
// Why a serial device could not be opened, in the kinds every link uses (link/link_fault.h):
// the device is missing, another program holds it, this user may not open it, it is no serial
// device, or something else, with the system's own words. The serial port's adapter says what
// its driver reported; the device is then looked at again here, as this process's user, to
// tell the cases apart. Serial devices belong to the group dialout on Debian, and a user
// outside it may not open them: the hint that says so is shared by the window and kt7604ctl.

#include <optional>
#include <string>

#include "link/link_fault.h"

namespace kt7604 {

// Classifies a failed open of `device` from the driver's report (Missing for no such device,
// Permission for refused, which drivers report alike for not permitted and held elsewhere,
// Other for anything else) and a fresh look at the device: absent, or not to be read and
// written by this process, decides first; a device this user may open that the driver refused
// is held by another program; a path that is not a character device is no serial device.
LinkFailure ClassifyOpenFailure(const std::string& device, LinkFault reported, std::string message);

// The hint for an open refused for want of permission (nullopt for any other fault):
// PermissionHint of the device.
std::optional<std::string> OpenFailureHint(const LinkFailure& failure);

enum class DeviceAccess {
    Allowed,  // read and write are permitted (the device may still be busy or fail to open)
    Missing,  // no such device
    Denied,   // it exists, and this process may not read and write it
};

// Checked with the process's effective user and groups, as an open would be.
DeviceAccess CheckDeviceAccess(const std::string& device);

// The permission hint itself, for `device`: the group to join ("add yourself to the group
// dialout with `sudo usermod -aG dialout $USER`, then log in again") only when the device's
// group may read and write it and is not root; otherwise who owns the device and its mode,
// and that the administrator must give it to a group.
std::string PermissionHint(const std::string& device);

}  // namespace kt7604
