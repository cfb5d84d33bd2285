#pragma once
// The byte link over a TCP connection on the toolkit's event loop, for programs that load no
// Qt; the same link as tcp_link.h gives on Qt's loop, the bytes framed by the port's mode
// (transport/tcp_framing.h): RTU frames as they are with the line's silence kept, or ADUs
// under transaction ids with a header that does not fit a rejected reply.
// The connection (toolkit/tcp_connection.h) is made by Open within the connect timeout, the
// host looked up for each connection, and reported lost when the far end closes or resets it.

#include <chrono>
#include <string>

#include "link/byte_link.h"
#include "network/network_port.h"
#include "toolkit/tcp_connection.h"
#include "transport/tcp_framing.h"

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
    network::NetworkPort port_;
    int baud_;
    std::chrono::milliseconds connectTimeout_;
    toolkit::TcpConnection connection_;
    TcpFraming framing_;
    LinkEvents events_;
};

// The toolkit's connection outcome as the link's fault data.
LinkFailure LinkFailureOf(const toolkit::ConnectOutcome& outcome, const std::string& link);

}  // namespace kt7604::transport
