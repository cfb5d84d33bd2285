/*
 * Keeps one listening TCP socket through Winsock, which Open starts before its first socket call.
 * Open tries the host's addresses in turn and stores a socket only once it is non-blocking, bound
 * and listening, so a failed Open leaves the listener closed. Port and Accept use the stored
 * handle, and accepted sockets pass into TcpSocket objects that close them.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/tcp_listener.h"
#include "platform/winsock_start.h"

namespace kt7604::platform {
namespace {

SOCKET Socket(NativeHandle handle) {
    return static_cast<SOCKET>(handle);
}

}  // namespace

std::string TcpListener::Open(const std::string& host, int port) {
    StartWinsock();
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        // On Windows getaddrinfo returns Winsock error codes, so the same message lookup serves
        // here and for the socket calls below.
        return WinsockWords(rc);
    }
    std::string why = "no address to bind";
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            why = WinsockWords(::WSAGetLastError());
            continue;
        }
        // Never two listeners on one port: Windows' SO_REUSEADDR would allow that.
        const BOOL one = TRUE;
        ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
                     sizeof one);
        // The socket call takes no non-blocking flag here, so the mode is set in a step of its
        // own; a failure counts against this address and the next one is tried.
        u_long nonBlocking = 1;
        if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
            ::bind(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 || ::listen(s, 16) != 0) {
            // Read before closesocket, which can replace the thread's last error.
            why = WinsockWords(::WSAGetLastError());
            ::closesocket(s);
            continue;
        }
        handle_ = static_cast<NativeHandle>(s);
        ::freeaddrinfo(found);
        return {};
    }
    ::freeaddrinfo(found);
    return why;
}

void TcpListener::Close() {
    if (handle_ != kNoHandle) {
        ::closesocket(Socket(handle_));
        handle_ = kNoHandle;
    }
}

// The number is read back from the socket, so it is right even when Open was given 0; a failed
// query gives 0.
int TcpListener::Port() const {
    sockaddr_storage address{};
    int size = sizeof address;
    if (::getsockname(Socket(handle_), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

std::unique_ptr<TcpSocket> TcpListener::Accept(std::string& peer) {
    sockaddr_storage address{};
    int size = sizeof address;
    const SOCKET s = ::accept(Socket(handle_), reinterpret_cast<sockaddr*>(&address), &size);
    // No waiting connection and a failed accept look the same to the caller, and `peer` keeps its
    // former text in both cases.
    if (s == INVALID_SOCKET) {
        return nullptr;
    }
    // An accepted socket takes its listener's non-blocking mode; set it anyway, to be plain.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    // Small writes go out at once instead of waiting for earlier data to be acknowledged.
    const BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    char host[NI_MAXHOST] = "?";
    char service[NI_MAXSERV] = "?";
    ::getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
    peer = std::string(host) + " port " + service;
    auto socket = std::make_unique<TcpSocket>();
    // From here the TcpSocket owns the handle and closes it in its destructor.
    socket->Adopt(static_cast<NativeHandle>(s));
    return socket;
}

}  // namespace kt7604::platform
