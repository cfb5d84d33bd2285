/*
 * Passes frames through untouched or converts them to and from ADUs, as the mode fixed at
 * construction decides. Requests go through Outgoing and arrivals through Incoming; both share one
 * stream, which Reset clears between connections.
 */
#include "transport/tcp_framing.h"

#include "sensor/registers.h"
#include "transport/line_timing.h"

namespace kt7604::transport {

TcpFraming::TcpFraming(network::NetworkMode mode) : mode_(mode), stream_(sensor::kFrames) {}

LinkPacing TcpFraming::Pacing(int baud) const {
    if (mode_ == network::NetworkMode::ModbusTcp) {
        return {baud, std::chrono::nanoseconds(0)};
    }
    return {baud, FrameGap(baud)};
}

std::span<const std::uint8_t> TcpFraming::Outgoing(std::span<const std::uint8_t> rtu) {
    if (mode_ != network::NetworkMode::ModbusTcp) {
        return rtu;
    }
    adu_ = stream_.Request(rtu);
    return adu_;
}

void TcpFraming::Incoming(std::span<const std::uint8_t> bytes, const LinkEvents& events) {
    if (mode_ != network::NetworkMode::ModbusTcp) {
        if (events.received) {
            events.received(bytes);
        }
        return;
    }
    // One batch of bytes can yield both a fault and frames; the fault is reported first, and the
    // frames are still delivered after it.
    const network::ModbusTcpStream::Taken taken = stream_.Take(bytes);
    if (taken.fault && events.rejected) {
        events.rejected(*taken.fault, taken.faulty);
    }
    if (!taken.rtu.empty() && events.received) {
        events.received(taken.rtu);
    }
}

void TcpFraming::Reset() {
    stream_.Reset();
}

}  // namespace kt7604::transport
