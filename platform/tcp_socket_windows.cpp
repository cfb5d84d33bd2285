/*
 * Makes and uses one TCP connection through Winsock. ResolveHost and BeginConnect each start
 * Winsock first, so either may be the process's first socket call. BeginConnect leaves a connected
 * or pending socket in the handle, and FinishConnect turns a pending one into success or a closed
 * socket with a fault. Read and Write return at once, giving a count, an empty result when they
 * would have to wait, or the system's words for an error.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/tcp_socket.h"
#include "platform/winsock_start.h"

namespace kt7604::platform {
namespace {

// Callers pass the code in, since by the time the words are looked up a Close may have replaced
// the last error.
ConnectStep Failed(int code) {
    ConnectFault fault = ConnectFault::Other;
    switch (code) {
        case WSAECONNREFUSED:
            fault = ConnectFault::Refused;
            break;
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAETIMEDOUT:
        case WSAEHOSTDOWN:
            fault = ConnectFault::Unreachable;
            break;
        default:
            break;
    }
    return {fault, false, WinsockWords(code)};
}

SOCKET Socket(NativeHandle handle) {
    return static_cast<SOCKET>(handle);
}

}  // namespace

std::vector<SocketAddress> ResolveHost(const std::string& host, int port, ConnectStep& fault) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<SocketAddress> out;
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        // Only these two codes say that the name has no address; a name server that could not be
        // reached, say, falls under Other.
        fault = {rc == WSAHOST_NOT_FOUND || rc == WSANO_DATA ? ConnectFault::NoSuchHost
                                                             : ConnectFault::Other,
                 false, WinsockWords(rc)};
        return out;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Copied out, since the list is freed below; the vector's size later serves as the address
        // length for connect.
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
    StartWinsock();
    Close();
    const auto* sa = reinterpret_cast<const sockaddr*>(address.bytes.data());
    const SOCKET s = ::socket(sa->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return Failed(::WSAGetLastError());
    }
    // Has to come before connect, which would otherwise hold the caller until the far end answered
    // or the attempt timed out.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    const BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    handle_ = static_cast<NativeHandle>(s);
    if (::connect(s, sa, static_cast<int>(address.bytes.size())) == 0) {
        return {};
    }
    // Saved before Close, whose closesocket can replace the last error.
    const int code = ::WSAGetLastError();
    // WSAEWOULDBLOCK is Winsock's usual answer to a non-blocking connect that has started, not a
    // failure.
    if (code == WSAEWOULDBLOCK || code == WSAEINPROGRESS) {
        return {ConnectFault::None, true, {}};
    }
    Close();
    return Failed(code);
}

ConnectStep TcpSocket::FinishConnect() {
    int error = 0;
    int size = sizeof error;
    // SO_ERROR holds the result of the connect; if even the query fails, its own error takes that
    // place, so the socket is closed in either case.
    if (::getsockopt(Socket(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                     &size) != 0) {
        error = ::WSAGetLastError();
    }
    if (error == 0) {
        return {};
    }
    Close();
    return Failed(error);
}

void TcpSocket::Close() {
    if (handle_ != kNoHandle) {
        ::closesocket(Socket(handle_));
        handle_ = kNoHandle;
    }
}

IoResult TcpSocket::Read(std::span<std::uint8_t> buffer) {
    const int n = ::recv(Socket(handle_), reinterpret_cast<char*>(buffer.data()),
                         static_cast<int>(buffer.size()), 0);
    if (n > 0) {
        return {static_cast<std::size_t>(n), false, {}};
    }
    // The far end's orderly close comes without words; the error return at the end sets the same
    // flag but adds a message, which tells the two apart.
    if (n == 0) {
        return {0, true, {}};
    }
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK) {
        return {};
    }
    return {0, true, WinsockWords(code)};
}

IoResult TcpSocket::Write(std::span<const std::uint8_t> bytes) {
    const int n = ::send(Socket(handle_), reinterpret_cast<const char*>(bytes.data()),
                         static_cast<int>(bytes.size()), 0);
    // The count may fall short of the span when the send buffer fills, so the caller keeps the
    // rest and sends it later.
    if (n >= 0) {
        return {static_cast<std::size_t>(n), false, {}};
    }
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK) {
        return {};
    }
    return {0, true, WinsockWords(code)};
}

}  // namespace kt7604::platform
