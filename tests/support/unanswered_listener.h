#pragma once
// A TCP port on loopback that never takes a connection, as a host that is switched off: it
// listens with the shortest accept queue, fills that queue with a connection of its own and
// never accepts. Linux then drops every further SYN to the port, so a connect to it neither
// completes nor is refused; it waits until the caller gives up.

#include <string>

namespace kt7604::testing {

class UnansweredListener {
public:
    // On 127.0.0.1, or on [::1] with `ipv6`. ok() tells whether the port is set up.
    explicit UnansweredListener(bool ipv6 = false);
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;
    ~UnansweredListener();

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // "127.0.0.1:PORT" or "[::1]:PORT", as a network port names it after its scheme.
    std::string address() const;

private:
    bool ipv6_;
    int listenFd_ = -1;
    int heldFd_ = -1;
    int port_ = 0;
};

}  // namespace kt7604::testing
