#pragma once
// A listening TCP socket that never blocks: bound to a host's address (the first of its
// addresses that binds), the port it got, and the connections it takes, each a TcpSocket with
// no delay of small segments and the far end's address in words.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/native_handle.h"
#include "platform/tcp_socket.h"

namespace kt7604::platform {

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener() { Close(); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens at `host` (a name or a numeric address) and `port` (0: any free one); empty on
    // success, else the system's words for why not.
    std::string Open(const std::string& host, int port);
    void Close();
    NativeHandle Handle() const { return handle_; }
    // The port it listens on.
    int Port() const;

    // A waiting connection, non-blocking, with `peer` set to "ADDRESS port N"; nullptr when
    // none waits (or the client gave up before it was taken).
    std::unique_ptr<TcpSocket> Accept(std::string& peer);

private:
    NativeHandle handle_ = kNoHandle;
};

}  // namespace kt7604::platform
