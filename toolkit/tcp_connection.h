#pragma once
// One TCP connection on the event loop: the host looked up, each of its addresses tried in
// turn within one connect timeout, no delay of small segments, bytes handed over as they
// arrive, writes sent at once with what the system does not take queued behind them, and the
// far end's close reported once. Every outcome comes from the loop, never from inside a call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/tcp_socket.h"
#include "toolkit/event_loop.h"

namespace kt7604::toolkit {

struct ConnectOutcome {
    platform::ConnectFault fault = platform::ConnectFault::None;
    std::string message;  // the system's words for a fault
    // Unreachable because no connect answered in time: how long it waited.
    std::chrono::milliseconds waited{0};

    bool failed() const { return fault != platform::ConnectFault::None; }
};

struct ConnectionEvents {
    std::function<void(std::span<const std::uint8_t> bytes)> received;
    // The far end closed or reset it, or a write failed; it is closed by then. Never after
    // Close.
    std::function<void(const std::string& why)> closed;
};

class TcpConnection {
public:
    using Done = std::function<void(const ConnectOutcome& outcome)>;

    explicit TcpConnection(EventLoop& loop);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Connects a closed connection; `done` runs once from the loop, unless closed first.
    void Connect(const std::string& host, int port, std::chrono::milliseconds timeout, Done done);
    void Close();
    bool IsOpen() const { return open_; }
    // Sends all of `bytes` (at once as far as the system takes them); false when not open.
    bool Write(std::span<const std::uint8_t> bytes);
    void SetEvents(ConnectionEvents events) { events_ = std::move(events); }

private:
    void TryNext();
    void OnReady(const Readiness& r);
    void Finish(ConnectOutcome outcome);
    void Drop(const std::string& why);
    void Rewatch(bool read, bool write);
    void Unwatch();

    EventLoop& loop_;
    platform::TcpSocket socket_;
    LoopTimer deadline_;
    std::vector<platform::SocketAddress> addresses_;
    std::size_t next_ = 0;
    std::chrono::milliseconds timeout_{0};
    ConnectOutcome lastFault_;
    Done done_;
    ConnectionEvents events_;
    std::vector<std::uint8_t> unsent_;
    EventLoop::WatchId watch_ = 0;
    bool open_ = false;
    // Counts connects and closes, so that a posted outcome of one closed meanwhile is dropped.
    std::uint64_t ticket_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::toolkit
