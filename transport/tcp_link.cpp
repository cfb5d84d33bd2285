#include "transport/tcp_link.h"

#include <QMetaObject>

#include "network/qt_tcp_stream.h"

namespace kt7604::transport {
TcpLink::TcpLink(network::NetworkPort port, int baud, std::chrono::milliseconds connectTimeout)
    : port_(std::move(port)), baud_(baud), connectTimeout_(connectTimeout), framing_(port_.mode) {
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &TcpLink::OnConnectTimeout);
    connect(&socket_, &QTcpSocket::connected, this, &TcpLink::OnConnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpLink::OnError);
    connect(&socket_, &QTcpSocket::disconnected, this, &TcpLink::OnDisconnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpLink::OnReadyRead);
}

TcpLink::~TcpLink() {
    // Nothing of ours may run while the socket goes.
    socket_.disconnect(this);
    socket_.abort();
}

std::string TcpLink::Describe() const {
    return network::NetworkPortText(port_);
}

LinkPacing TcpLink::Pacing() const {
    return framing_.Pacing(baud_);
}

bool TcpLink::IsOpen() const {
    return open_;
}

void TcpLink::Open(OpenDone done) {
    if (open_) {
        // Already connected: the outcome still comes from the event loop.
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    socket_.abort();
    framing_.Reset();
    pending_ = std::move(done);
    connectTimer_.start(static_cast<int>(connectTimeout_.count()));
    // The host name is looked up again for every connection (QHostInfo, off this thread).
    // An address the system refuses at once (Windows does so for a closed port on this
    // machine) reports its error from inside connectToHost: the outcome then waits for the
    // event loop, as every outcome of an open does.
    opening_ = true;
    socket_.connectToHost(QString::fromStdString(port_.host), port_.port);
    opening_ = false;
}

void TcpLink::Close() {
    pending_ = {};
    ++openTicket_;
    connectTimer_.stop();
    open_ = false;
    socket_.abort();
    framing_.Reset();
}

bool TcpLink::Write(std::span<const std::uint8_t> bytes) {
    if (!open_) {
        return false;
    }
    const std::span<const std::uint8_t> out = framing_.Outgoing(bytes);
    const auto size = static_cast<qint64>(out.size());
    const bool queued = socket_.write(reinterpret_cast<const char*>(out.data()), size) == size;
    // Handed to the system now rather than on the next pass of the event loop.
    socket_.flush();
    return queued;
}

void TcpLink::Opened(const LinkFailure& outcome) {
    connectTimer_.stop();
    OpenDone done = std::move(pending_);
    pending_ = {};
    if (!done) {
        return;
    }
    if (opening_) {
        const std::uint64_t ticket = ++openTicket_;
        QMetaObject::invokeMethod(
            this,
            [this, ticket, done = std::move(done), outcome] {
                if (ticket == openTicket_) {
                    done(outcome);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    done(outcome);
}

void TcpLink::OnConnected() {
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    open_ = true;
    Opened({});
}

void TcpLink::OnConnectTimeout() {
    socket_.abort();
    Opened({LinkFault::Unreachable, Describe(), {}, connectTimeout_});
}

void TcpLink::OnError(QAbstractSocket::SocketError error) {
    const std::string message = socket_.errorString().toStdString();
    if (pending_) {
        socket_.abort();
        Opened({LinkFaultOf(error), Describe(), message});
        return;
    }
    if (open_) {
        Lost(message);
    }
}

void TcpLink::OnDisconnected() {
    if (open_) {
        Lost("the far end closed the connection");
    }
}

void TcpLink::Lost(const std::string& why) {
    open_ = false;
    socket_.abort();
    framing_.Reset();
    if (events_.lost) {
        events_.lost({LinkFault::Lost, Describe(), why});
    }
}

void TcpLink::OnReadyRead() {
    const QByteArray arrived = socket_.readAll();
    if (arrived.isEmpty() || !open_) {
        return;
    }
    framing_.Incoming(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(arrived.data()),
                                      static_cast<std::size_t>(arrived.size())),
        events_);
}

}  // namespace kt7604::transport
