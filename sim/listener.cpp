#include "sim/listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kt7604::sim {
namespace {

// The port a bound socket got.
std::uint16_t BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

ListenerOpen OpenListener(const network::NetworkPort& where) {
    ListenerOpen out;
    const std::string name = network::NetworkPortText(where);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(where.port);
    if (const int rc = ::getaddrinfo(where.host.c_str(), service.c_str(), &hints, &found);
        rc != 0) {
        out.error = "cannot listen at " + name + ": " + ::gai_strerror(rc);
        return out;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    std::string why = "no address to bind";
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        UniqueFd fd(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd) {
            why = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd.get(), a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd.get(), 16) != 0) {
            why = std::strerror(errno);
            continue;
        }
        network::NetworkPort bound = where;
        bound.port = BoundPort(fd.get());
        out.address = network::NetworkPortText(bound);
        out.fd = std::move(fd);
        return out;
    }
    out.error = "cannot listen at " + name + ": " + why;
    return out;
}

}  // namespace kt7604::sim
