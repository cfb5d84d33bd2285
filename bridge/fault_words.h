#pragma once
// The bridge's log words for what went wrong on a line, written from the faults the transport
// hands over as data.

#include <string>

#include "link/link_fault.h"

namespace kt7604::bridge {

// Why a link would not open or was lost: "no such device", "held by another program", the
// permission hint, ... or the system's own message.
std::string LinkFailureWords(const LinkFailure& failure);

}  // namespace kt7604::bridge
