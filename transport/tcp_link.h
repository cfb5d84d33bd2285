#pragma once
// The byte link over a TCP connection to a Modbus gateway (tcp://) or a serial device server
// (rtu+tcp://), the bytes framed by the port's mode (transport/tcp_framing.h): RTU frames as
// they are, with the line's silence kept before each request and a late reply that came in it
// set aside; or converted to ADUs and back, a late answer skipped by its id.
// The connection is made by Open (the host name resolved for each connection) within the
// connect timeout, kept while it lasts, and reported lost when the far end closes or resets
// it; Open again makes a new one. Nothing here listens.

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <string>

#include "link/byte_link.h"
#include "network/network_port.h"
#include "transport/tcp_framing.h"

namespace kt7604::transport {

// How long a connection may take to be made, unless told otherwise.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{3000};

class TcpLink : public QObject, public ByteLink {
public:
    // `baud` is the rate of the RS-485 line behind the far end, for the wire time of frames.
    TcpLink(network::NetworkPort port, int baud,
            std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout);
    ~TcpLink() override;

    void Open(OpenDone done) override;
    void Close() override;
    bool IsOpen() const override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    void SetEvents(LinkEvents events) override { events_ = std::move(events); }
    // "tcp://10.0.0.7:502", as the port was named.
    std::string Describe() const override;
    LinkPacing Pacing() const override;

private:
    void OnConnected();
    void OnError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void OnReadyRead();
    void OnConnectTimeout();
    // Ends a pending open with `outcome`.
    void Opened(const LinkFailure& outcome);
    void Lost(const std::string& why);

    network::NetworkPort port_;
    int baud_;
    std::chrono::milliseconds connectTimeout_;
    QTcpSocket socket_;
    QTimer connectTimer_;
    TcpFraming framing_;
    LinkEvents events_;
    OpenDone pending_;
    bool open_ = false;
    // Inside connectToHost: an outcome reported from there is delivered from the event loop.
    bool opening_ = false;
    // Counts closes and deferred outcomes, so that one deferred past a close is dropped.
    std::uint64_t openTicket_ = 0;
};

}  // namespace kt7604::transport
