#pragma once
// A TCP connection's system calls: the host looked up, a connect that never blocks (started,
// then finished once the socket is writable), no delay of small segments (TCP_NODELAY), reads
// and writes that never block, and why a connect failed in a few kinds. Each system's side
// lives in a file of its own; the connection on the event loop (toolkit/tcp_connection.h)
// stands on this.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/io_result.h"
#include "platform/native_handle.h"

namespace kt7604::platform {

enum class ConnectFault : std::uint8_t {
    None,
    NoSuchHost,   // the name resolves to no address
    Refused,      // nothing listens there
    Unreachable,  // no route to it, or it never answered
    Other,
};

struct ConnectStep {
    ConnectFault fault = ConnectFault::None;
    bool pending = false;  // under way: finish it once the socket is writable
    std::string message;   // the system's words for a fault
};

// One address of a host, as the system holds it.
struct SocketAddress {
    std::vector<std::uint8_t> bytes;
};

// The host's addresses for TCP at `port`, in the order the system prefers them; none and a
// fault when it has none.
std::vector<SocketAddress> ResolveHost(const std::string& host, int port, ConnectStep& fault);

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { Close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts connecting a closed socket to `address`.
    ConnectStep BeginConnect(const SocketAddress& address);
    // Once the socket is writable: connected, or why not.
    ConnectStep FinishConnect();
    void Close();
    // Takes over a connected socket (one a listener accepted).
    void Adopt(NativeHandle handle) {
        Close();
        handle_ = handle;
    }
    bool IsOpen() const { return handle_ != kNoHandle; }
    NativeHandle Handle() const { return handle_; }

    // A read of zero bytes with `closed` is the far end's close.
    IoResult Read(std::span<std::uint8_t> buffer);
    IoResult Write(std::span<const std::uint8_t> bytes);

private:
    NativeHandle handle_ = kNoHandle;
};

}  // namespace kt7604::platform
