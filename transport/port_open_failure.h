#pragma once
// Why a serial device could not be opened, found out after the open failed: the device is
// missing, another program holds it, or the user lacks the permission (the dialout hint).

#include <string>

#include "transport/line_client.h"

namespace kt7604::transport {

// Looks at the device again (it exists? may this user read and write it? can it be opened
// now?) and names the likely reason of a failed open. A device that exists, may be opened
// and still was refused is taken as busy: another program holds it or its lock.
PortFailure ClassifyOpenFailure(const std::string& device);

// The reason text of a port lost while in use.
PortFailure LostPort(const std::string& device);

}  // namespace kt7604::transport
