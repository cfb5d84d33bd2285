#pragma once
// A line on the toolkit's event loop, for programs that load no Qt: the byte link a port names
// (a serial device by its path; tcp:// and rtu+tcp:// a TCP connection) and the client on it.

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "link/byte_link.h"
#include "network/network_port.h"
#include "toolkit/event_loop.h"
#include "transport/loop_line_client.h"

namespace kt7604::transport {

// The link of `device` (a path or a network port) at `baud`, not yet open; for a network port
// that is written wrong, what is wrong with it.
std::variant<std::unique_ptr<ByteLink>, network::AddressFault> LoopLinkForPort(
    toolkit::EventLoop& loop, const std::string& device, int baud,
    std::chrono::milliseconds connectTimeout);

class LoopLine {
public:
    LoopLine(toolkit::EventLoop& loop, std::unique_ptr<ByteLink> link, ClientDefaults defaults = {})
        : link_(std::move(link)), client_(*link_, loop, defaults) {}

    // Opens the link; `done` as ByteLink::Open says.
    void Open(ByteLink::OpenDone done) { link_->Open(std::move(done)); }

    LineClient& client() { return client_; }
    ByteLink& link() { return *link_; }

private:
    std::unique_ptr<ByteLink> link_;
    LoopLineClient client_;
};

}  // namespace kt7604::transport
