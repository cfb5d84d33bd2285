#pragma once
// The simulator's listening socket for --listen: bound to the address given (loopback unless
// told otherwise), non-blocking.

#include <string>

#include "network/network_port.h"
#include "sim/unique_fd.h"

namespace kt7604::sim {

struct ListenerOpen {
    UniqueFd fd;
    std::string address;  // the URL it listens at, with the port the system chose for port 0
    std::string error;    // when fd is not valid
};

ListenerOpen OpenListener(const network::NetworkPort& where);

}  // namespace kt7604::sim
