#pragma once
// What a TCP link does to the bytes by its port's mode, whichever event loop it runs on:
//  - rtu+tcp:// carries the RTU frames as they are; the device server puts them on its line,
//    so the link's pacing asks for the line's silence before each request;
//  - tcp:// converts at this edge (network/modbus_tcp_stream.h): each written request goes out
//    as an ADU under a new transaction id, each answer comes back as its RTU frame, a late one
//    is skipped by its id, and a header that does not fit is a rejected reply. No silence is
//    kept: the gateway queues requests itself.
// No I/O: the link hands its writes and arrivals through here and sends what it is given.

#include <cstdint>
#include <span>
#include <vector>

#include "link/byte_link.h"
#include "network/modbus_tcp_stream.h"
#include "network/network_port.h"

namespace kt7604::transport {

class TcpFraming {
public:
    explicit TcpFraming(network::NetworkMode mode);

    // `baud` is the rate of the RS-485 line behind the far end, for the wire time of frames.
    LinkPacing Pacing(int baud) const;

    // The bytes that carry the written RTU request `rtu`: the request itself, or its ADU (held
    // here until the next call).
    std::span<const std::uint8_t> Outgoing(std::span<const std::uint8_t> rtu);

    // Hands bytes that arrived to `events`: as they came, or as the RTU frames they carry and
    // the headers that are no answer.
    void Incoming(std::span<const std::uint8_t> bytes, const LinkEvents& events);

    // A new connection: transaction ids start over and nothing received is kept.
    void Reset();

private:
    network::NetworkMode mode_;
    network::ModbusTcpStream stream_;
    std::vector<std::uint8_t> adu_;
};

}  // namespace kt7604::transport
