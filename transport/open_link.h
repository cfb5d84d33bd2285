#pragma once
// The byte link a port names, for kt7604ctl and the bridge: tcp:// and rtu+tcp:// a TCP
// connection (network/network_port.h), anything else a serial device by its path.

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "link/byte_link.h"
#include "network/network_port.h"

namespace kt7604::transport {

// The link of `device` (a path or a network port) at `baud`, not yet open; for a network
// port that is written wrong, what is wrong with it.
std::variant<std::unique_ptr<ByteLink>, network::AddressFault> LinkForPort(
    const std::string& device, int baud, std::chrono::milliseconds connectTimeout);

}  // namespace kt7604::transport
