/*
 * Carries a client's frames over a toolkit TcpConnection: Write sends what the framing makes of
 * them, and what arrives goes through the same framing to the link's events. The framing is reset
 * on open, close and loss, so that each connection starts afresh.
 */
#include "transport/loop_tcp_link.h"

namespace kt7604::transport {

LinkFailure LinkFailureOf(const toolkit::ConnectOutcome& outcome, const std::string& link) {
    LinkFault fault = LinkFault::Other;
    switch (outcome.fault) {
        case platform::ConnectFault::None:
            fault = LinkFault::None;
            break;
        case platform::ConnectFault::NoSuchHost:
            fault = LinkFault::Missing;
            break;
        case platform::ConnectFault::Refused:
            fault = LinkFault::Refused;
            break;
        case platform::ConnectFault::Unreachable:
            fault = LinkFault::Unreachable;
            break;
        case platform::ConnectFault::Other:
            break;
    }
    // Success gives a default LinkFailure, without the link's name, message or waiting time.
    if (fault == LinkFault::None) {
        return {};
    }
    return {fault, link, outcome.message, outcome.waited};
}

// framing_ takes the mode from port_, as `port` has been moved from; this relies on port_ being
// declared before framing_.
LoopTcpLink::LoopTcpLink(toolkit::EventLoop& loop, network::NetworkPort port, int baud,
                         std::chrono::milliseconds connectTimeout)
    : port_(std::move(port)),
      baud_(baud),
      connectTimeout_(connectTimeout),
      connection_(loop),
      framing_(port_.mode) {
    connection_.SetEvents(
        {[this](std::span<const std::uint8_t> bytes) { framing_.Incoming(bytes, events_); },
         [this](const std::string& why) {
             // Reset comes before the report, so a handler that opens the link again finds the
             // framing already cleared.
             framing_.Reset();
             if (events_.lost) {
                 events_.lost({LinkFault::Lost, Describe(), why});
             }
         }});
}

std::string LoopTcpLink::Describe() const {
    return network::NetworkPortText(port_);
}

// The baud rate configures nothing on the connection; it serves only this pacing.
LinkPacing LoopTcpLink::Pacing() const {
    return framing_.Pacing(baud_);
}

void LoopTcpLink::Open(OpenDone done) {
    framing_.Reset();
    connection_.Connect(port_.host, port_.port, connectTimeout_,
                        [this, done = std::move(done)](const toolkit::ConnectOutcome& outcome) {
                            if (done) {
                                done(LinkFailureOf(outcome, Describe()));
                            }
                        });
}

void LoopTcpLink::Close() {
    connection_.Close();
    framing_.Reset();
}

bool LoopTcpLink::Write(std::span<const std::uint8_t> bytes) {
    // Checked before framing, so a write refused here never reaches Outgoing.
    if (!connection_.IsOpen()) {
        return false;
    }
    return connection_.Write(framing_.Outgoing(bytes));
}

}  // namespace kt7604::transport
