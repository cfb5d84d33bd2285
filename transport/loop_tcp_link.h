#pragma once
// The byte link over a TCP connection on the toolkit's event loop, for programs that load no
// Qt; the same link as tcp_link.h gives on Qt's loop:
//  - rtu+tcp:// carries the RTU frames as they are, and the client keeps the line's silence;
//  - tcp:// converts at this edge (network/modbus_tcp_stream.h): each request goes out as an
//    ADU under a new transaction id and each answer comes back as its RTU frame; a header
//    that does not fit is a rejected reply. No silence is kept.
// The connection (toolkit/tcp_connection.h) is made by Open within the connect timeout, the
// host looked up for each connection, and reported lost when the far end closes or resets it.

#include <chrono>
#include <string>

#include "link/byte_link.h"
#include "network/modbus_tcp_stream.h"
#include "network/network_port.h"
#include "sensor/registers.h"
#include "toolkit/tcp_connection.h"

namespace kt7604::transport {

class LoopTcpLink : public ByteLink {
public:
    LoopTcpLink(toolkit::EventLoop& loop, network::NetworkPort port, int baud,
                std::chrono::milliseconds connectTimeout);

    void Open(OpenDone done) override;
    void Close() override;
    bool IsOpen() const override { return connection_.IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override;
    void SetEvents(LinkEvents events) override { events_ = std::move(events); }
    std::string Describe() const override;
    LinkPacing Pacing() const override;

private:
    void OnReceived(std::span<const std::uint8_t> bytes);

    network::NetworkPort port_;
    int baud_;
    std::chrono::milliseconds connectTimeout_;
    toolkit::TcpConnection connection_;
    network::ModbusTcpStream stream_{sensor::kFrames};
    LinkEvents events_;
};

// The toolkit's connection outcome as the link's fault data.
LinkFailure LinkFailureOf(const toolkit::ConnectOutcome& outcome, const std::string& link);

}  // namespace kt7604::transport
