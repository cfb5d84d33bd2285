#include "network/qt_tcp_stream.h"

namespace kt7604 {

LinkFault LinkFaultOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return LinkFault::Refused;
        case QAbstractSocket::HostNotFoundError:
            return LinkFault::Missing;
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SocketTimeoutError:
            return LinkFault::Unreachable;
        case QAbstractSocket::RemoteHostClosedError:
            return LinkFault::Lost;
        default:
            return LinkFault::Other;
    }
}

QtTcpStream::QtTcpStream(std::function<void()> arrived, std::function<void()> lost)
    : arrived_(std::move(arrived)), lost_(std::move(lost)) {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] {
        if (connected_ && arrived_) {
            arrived_();
        }
    });
    connect(&socket_, &QTcpSocket::disconnected, this, &QtTcpStream::OnDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (connected_ && socket_.state() != QAbstractSocket::ConnectedState) {
            OnDisconnected();
        }
    });
}

QtTcpStream::~QtTcpStream() {
    socket_.disconnect(this);
    socket_.abort();
}

LinkFailure QtTcpStream::Connect(const network::NetworkPort& port,
                                 std::chrono::milliseconds timeout) {
    Close();
    socket_.connectToHost(QString::fromStdString(port.host), port.port);
    if (!socket_.waitForConnected(static_cast<int>(timeout.count()))) {
        LinkFailure failure{LinkFaultOf(socket_.error()), network::NetworkPortText(port),
                            socket_.errorString().toStdString()};
        socket_.abort();
        return failure;
    }
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connected_ = true;
    return {};
}

bool QtTcpStream::Write(std::span<const std::uint8_t> bytes) {
    if (!connected_) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    const bool queued = socket_.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
    socket_.flush();
    return queued;
}

std::vector<std::uint8_t> QtTcpStream::TakeAll() {
    const QByteArray arrived = socket_.readAll();
    return {arrived.begin(), arrived.end()};
}

void QtTcpStream::Close() {
    connected_ = false;
    socket_.abort();
}

void QtTcpStream::OnDisconnected() {
    if (!connected_) {
        return;
    }
    connected_ = false;
    socket_.abort();
    if (lost_) {
        lost_();
    }
}

}  // namespace kt7604
