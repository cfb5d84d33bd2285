#pragma once
// Why a serial device could not be opened, in the kinds every link uses (link/link_fault.h):
// the device is missing, another program holds it, this user may not open it, it is no serial
// device, or something else, with the system's own words. The serial port's adapter says what
// its driver reported; the device is then looked at again here, as this process's user, to
// tell the cases apart. Serial devices belong to the group dialout on Debian, and a user
// outside it may not open them: what the hint that says so needs to know is gathered here, as
// data; its words are the programs' (fault_texts/fault_words.h).

#include <string>

#include "link/link_fault.h"

namespace kt7604 {

// Classifies a failed open of `device` from the driver's report (Missing for no such device,
// Permission for refused, which drivers report alike for not permitted and held elsewhere,
// Busy for a line another holder has claimed, Other for anything else) and a fresh look at the
// device: absent, or not to be read and written by this process, decides first; a device this user
// may open that the driver refused is held by another program; a path that is not a character
// device is no serial device.
LinkFailure ClassifyOpenFailure(const std::string& device, LinkFault reported, std::string message);

enum class DeviceAccess {
    Allowed,  // read and write are permitted (the device may still be busy or fail to open)
    Missing,  // no such device
    Denied,   // it exists, and this process may not read and write it
};

// Checked with the process's effective user and groups, as an open would be.
DeviceAccess CheckDeviceAccess(const std::string& device);

// What the user can do about a device they may not open (link/link_fault.h): the device's
// group to join only when that group may read and write it and is not root.
PermissionFacts PermissionFactsOf(const std::string& device);

}  // namespace kt7604
