#include "transport/loop_tcp_link.h"

#include "transport/line_timing.h"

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
    if (fault == LinkFault::None) {
        return {};
    }
    return {fault, link, outcome.message, outcome.waited};
}

LoopTcpLink::LoopTcpLink(toolkit::EventLoop& loop, network::NetworkPort port, int baud,
                         std::chrono::milliseconds connectTimeout)
    : port_(std::move(port)), baud_(baud), connectTimeout_(connectTimeout), connection_(loop) {
    connection_.SetEvents({[this](std::span<const std::uint8_t> bytes) { OnReceived(bytes); },
                           [this](const std::string& why) {
                               stream_.Reset();
                               if (events_.lost) {
                                   events_.lost({LinkFault::Lost, Describe(), why});
                               }
                           }});
}

std::string LoopTcpLink::Describe() const {
    return network::NetworkPortText(port_);
}

LinkPacing LoopTcpLink::Pacing() const {
    if (port_.mode == network::NetworkMode::ModbusTcp) {
        return {baud_, std::chrono::nanoseconds(0)};
    }
    return {baud_, FrameGap(baud_)};
}

void LoopTcpLink::Open(OpenDone done) {
    stream_.Reset();
    connection_.Connect(port_.host, port_.port, connectTimeout_,
                        [this, done = std::move(done)](const toolkit::ConnectOutcome& outcome) {
                            if (done) {
                                done(LinkFailureOf(outcome, Describe()));
                            }
                        });
}

void LoopTcpLink::Close() {
    connection_.Close();
    stream_.Reset();
}

bool LoopTcpLink::Write(std::span<const std::uint8_t> bytes) {
    if (!connection_.IsOpen()) {
        return false;
    }
    if (port_.mode != network::NetworkMode::ModbusTcp) {
        return connection_.Write(bytes);
    }
    return connection_.Write(stream_.Request(bytes));
}

void LoopTcpLink::OnReceived(std::span<const std::uint8_t> bytes) {
    if (port_.mode != network::NetworkMode::ModbusTcp) {
        if (events_.received) {
            events_.received(bytes);
        }
        return;
    }
    const network::ModbusTcpStream::Taken taken = stream_.Take(bytes);
    if (taken.fault && events_.rejected) {
        events_.rejected(*taken.fault, taken.faulty);
    }
    if (!taken.rtu.empty() && events_.received) {
        events_.received(taken.rtu);
    }
}

}  // namespace kt7604::transport
