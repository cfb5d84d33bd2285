/*
 * Sets up a loopback port whose accept queue is already taken, in steps that each need the one
 * before: bind to a free port, listen, read the port back, then connect to it. port_ is stored
 * last, so a failure at any step leaves it 0 and ok() false. Descriptors opened before the failure
 * stay in their members, and the destructor closes them.
 */
#include "tests/support/unanswered_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace kt7604::testing {
namespace {

// The loopback address of the family, with `port`.
sockaddr_storage Loopback(bool ipv6, int port) {
    // Zeroed and large enough for either family, so the fields not set below, such as the IPv6
    // scope, stay 0.
    sockaddr_storage address{};
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
    }
    return address;
}

socklen_t SizeOf(bool ipv6) {
    return ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

}  // namespace

UnansweredListener::UnansweredListener(bool ipv6) : ipv6_(ipv6) {
    const int family = ipv6 ? AF_INET6 : AF_INET;
    listenFd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return;
    }
    // Port 0 lets the kernel pick a free port; getsockname then overwrites this address with the
    // one it picked.
    sockaddr_storage address = Loopback(ipv6, 0);
    socklen_t size = SizeOf(ipv6);
    // Backlog 0: the queue holds one connection that has completed its handshake.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listenFd_, 0) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    const int port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    // The connection that fills the queue; the kernel completes it without an accept, so a
    // blocking connect returns at once.
    heldFd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_storage target = Loopback(ipv6, port);
    if (heldFd_ < 0 ||
        ::connect(heldFd_, reinterpret_cast<const sockaddr*>(&target), SizeOf(ipv6)) != 0) {
        return;
    }
    port_ = port;
}

UnansweredListener::~UnansweredListener() {
    if (heldFd_ >= 0) {
        ::close(heldFd_);
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

std::string UnansweredListener::address() const {
    // The brackets keep the colons of the IPv6 address apart from the one before the port, as in
    // [::1]:40000.
    return (ipv6_ ? std::string("[::1]:") : std::string("127.0.0.1:")) + std::to_string(port_);
}

}  // namespace kt7604::testing
