/*
 * Makes and uses one TCP connection through the POSIX calls. ResolveHost turns a host into raw
 * socket addresses; BeginConnect takes one of them and either finishes at once, fails, or reports
 * the connect as pending, in which case FinishConnect settles it once the socket is writable. Read
 * and Write then move what they can without waiting. A failed connect closes the socket, while a
 * failed read or write only reports it and leaves closing to the caller.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/tcp_socket.h"

namespace kt7604::platform {
namespace {

ConnectStep Failed(int error) {
    ConnectFault fault = ConnectFault::Other;
    switch (error) {
        case ECONNREFUSED:
            fault = ConnectFault::Refused;
            break;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ETIMEDOUT:
        case EHOSTDOWN:
            fault = ConnectFault::Unreachable;
            break;
        default:
            break;
    }
    return {fault, false, std::strerror(error)};
}

}  // namespace

std::vector<SocketAddress> ResolveHost(const std::string& host, int port, ConnectStep& fault) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // An address written out (a gateway's 192.168.1.50, ::1) is taken as it stands; only a
    // name goes to the name services, with the addresses this machine has asked first.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // From the numeric-only try this code means just that the text is not an address, so the name
    // lookup follows; other failures go straight to the caller.
    if (rc == EAI_NONAME) {
        hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
        rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    std::vector<SocketAddress> out;
    if (rc != 0) {
        fault = {
            rc == EAI_NONAME || rc == EAI_NODATA ? ConnectFault::NoSuchHost : ConnectFault::Other,
            false, ::gai_strerror(rc)};
        return out;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // The bytes are copied because freeaddrinfo releases the list below. The length is kept
        // with them: on Linux 16 bytes for IPv4 and 28 for IPv6.
        const auto* p = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
        out.push_back({std::vector<std::uint8_t>(p, p + a->ai_addrlen)});
    }
    ::freeaddrinfo(found);
    if (out.empty()) {
        fault = {ConnectFault::NoSuchHost, false, "no address"};
    }
    return out;
}

ConnectStep TcpSocket::BeginConnect(const SocketAddress& address) {
    Close();
    // The bytes must hold a whole sockaddr, as ResolveHost gives them: the family read from them
    // picks the kind of socket.
    const auto* sa = reinterpret_cast<const sockaddr*>(address.bytes.data());
    const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Failed(errno);
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Stored before connect, so that a pending connection stays owned and Close can release a
    // failed one.
    handle_ = fd;
    if (::connect(fd, sa, static_cast<socklen_t>(address.bytes.size())) == 0) {
        return {};
    }
    // An interrupted connect carries on in the background, so EINTR is waited out like
    // EINPROGRESS, not tried again.
    if (errno == EINPROGRESS || errno == EINTR) {
        return {ConnectFault::None, true, {}};
    }
    const ConnectStep step = Failed(errno);
    Close();
    return step;
}

ConnectStep TcpSocket::FinishConnect() {
    int error = 0;
    socklen_t size = sizeof error;
    // Gives the connect's outcome and clears it. It is also 0 while the connect is still under
    // way, so calling this before the socket is writable would report success too early.
    if (::getsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    if (error == 0) {
        return {};
    }
    Close();
    return Failed(error);
}

void TcpSocket::Close() {
    if (handle_ != kNoHandle) {
        ::close(static_cast<int>(handle_));
        handle_ = kNoHandle;
    }
}

IoResult TcpSocket::Read(std::span<std::uint8_t> buffer) {
    for (;;) {
        // An empty buffer can give 0 as well, which would read as a close; pass room for at least
        // one byte.
        const ssize_t n = ::recv(static_cast<int>(handle_), buffer.data(), buffer.size(), 0);
        if (n > 0) {
            return {static_cast<std::size_t>(n), false, {}};
        }
        if (n == 0) {
            return {0, true, {}};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {};
        }
        return {0, true, std::strerror(errno)};
    }
}

IoResult TcpSocket::Write(std::span<const std::uint8_t> bytes) {
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a connection the far end has closed would raise
        // SIGPIPE, which by default ends the process; with it the call fails with EPIPE.
        const ssize_t n =
            ::send(static_cast<int>(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // May be less than was asked: if 600 of 1000 bytes fit, this returns 600 and the caller
        // still has the last 400 to send.
        if (n >= 0) {
            return {static_cast<std::size_t>(n), false, {}};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {};
        }
        return {0, true, std::strerror(errno)};
    }
}

}  // namespace kt7604::platform
