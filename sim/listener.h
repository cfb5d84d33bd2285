#pragma once
// The simulator's listening socket for --listen: bound to the address given (loopback unless
// told otherwise), non-blocking.

#include <memory>
#include <string>

#include "network/network_port.h"
#include "platform/tcp_listener.h"

namespace kt7604::sim {

struct ListenerOpen {
    std::unique_ptr<platform::TcpListener> listener;
    std::string address;  // the URL it listens at, with the port the system chose for port 0
    std::string error;    // when there is no listener
};

ListenerOpen OpenListener(const network::NetworkPort& where);

}  // namespace kt7604::sim
