/*
 * Keeps one listening TCP descriptor through the POSIX calls. Open walks the addresses getaddrinfo
 * gives and keeps the first that can be both bound and listened on; Port and Accept then work on
 * that descriptor until Close gives it back. Accept hands each new connection to a TcpSocket,
 * which owns it from then on.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/tcp_listener.h"

namespace kt7604::platform {

std::string TcpListener::Open(const std::string& host, int port) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        return ::gai_strerror(rc);
    }
    // Returned only when the list is empty; otherwise each failure overwrites the one before, so
    // the caller reads about the last address tried.
    std::string why = "no address to bind";
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        // Lets a restarted listener bind while old connections on the port still sit in TIME_WAIT;
        // bind could fail with EADDRINUSE otherwise.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 16) != 0) {
            // Taken before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            continue;
        }
        handle_ = fd;
        ::freeaddrinfo(found);
        return {};
    }
    ::freeaddrinfo(found);
    return why;
}

void TcpListener::Close() {
    if (handle_ != kNoHandle) {
        ::close(static_cast<int>(handle_));
        handle_ = kNoHandle;
    }
}

// Asks the socket, so after an Open with port 0 this gives the number the system picked; 0 means
// the query failed.
int TcpListener::Port() const {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&address), &size) !=
        0) {
        return 0;
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

std::unique_ptr<TcpSocket> TcpListener::Accept(std::string& peer) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
    // asked for here.
    const int fd = ::accept4(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&address),
                             &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    char host[NI_MAXHOST] = "?";
    char service[NI_MAXSERV] = "?";
    ::getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
    peer = std::string(host) + " port " + service;
    auto socket = std::make_unique<TcpSocket>();
    socket->Adopt(fd);
    return socket;
}

}  // namespace kt7604::platform
