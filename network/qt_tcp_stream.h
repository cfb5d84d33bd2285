#pragma once
// The window's port when its number is mapped to a serial device server (KT7604_COM4=
// rtu+tcp://HOST:PORT): the RTU frames go over a TCP connection as they would over the line,
// so the window's hex text shows what goes on the wire. QtSerialPort holds one and routes its
// bytes here while such a port is open.
//  - Connect waits for the connection, at most its timeout, as an open of a device returns
//    with its outcome; a host that does not answer blocks the window no longer than that.
//  - `arrived` runs from the event loop when bytes came; `lost` when the far end closed or
//    reset the connection (the stream is closed by then).

#include <QObject>
#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/link_fault.h"
#include "network/network_port.h"

namespace kt7604 {

inline constexpr std::chrono::milliseconds kWindowConnectTimeout{3000};

// What a socket's error means for a link: refused, host not found, unreachable, lost, other.
LinkFault LinkFaultOf(QAbstractSocket::SocketError error);

class QtTcpStream : public QObject {
public:
    QtTcpStream(std::function<void()> arrived, std::function<void()> lost);
    ~QtTcpStream() override;

    // Connects to `port`; fault None once connected, else why not (host and port as link).
    LinkFailure Connect(const network::NetworkPort& port, std::chrono::milliseconds timeout);
    bool Connected() const { return connected_; }
    bool Write(std::span<const std::uint8_t> bytes);
    // What arrived and was not taken yet.
    std::vector<std::uint8_t> TakeAll();
    qint64 Waiting() const { return socket_.bytesAvailable(); }
    void Close();

private:
    void OnDisconnected();

    QTcpSocket socket_;
    std::function<void()> arrived_;
    std::function<void()> lost_;
    bool connected_ = false;
};

}  // namespace kt7604
