#include "window_port/qt_serial_port.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <iterator>

#include "network/network_port.h"
#include "serial/device_names.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace kt7604 {
namespace {

#ifdef Q_OS_WIN
constexpr bool kOneAndHalfStopBits = true;
#else
constexpr bool kOneAndHalfStopBits = false;
#endif

QSerialPort::Parity ToQt(Parity parity) {
    switch (parity) {
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::Mark:
            return QSerialPort::MarkParity;
        case Parity::Space:
            return QSerialPort::SpaceParity;
        case Parity::None:
            break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::OneAndHalf:
            return QSerialPort::OneAndHalfStop;
        case StopBits::Two:
            return QSerialPort::TwoStop;
        case StopBits::One:
            break;
    }
    return QSerialPort::OneStop;
}

// QSerialPort's open errors in the terms the classification takes. It reports a device held
// elsewhere (its lock file taken, or opened exclusively) and a device this user may not open
// alike, as PermissionError.
LinkFault Reported(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return LinkFault::Missing;
        case QSerialPort::PermissionError:
            return LinkFault::Permission;
        default:
            break;
    }
    return LinkFault::Other;
}

}  // namespace

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent) {
    port_.setFlowControl(QSerialPort::NoFlowControl);
    Apply(settings_);
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::OnErrorOccurred);
}

QtSerialPort::~QtSerialPort() {
    // No slot of ours may run while the member port closes itself.
    port_.disconnect(this);
}

bool QtSerialPort::SetCommPort(std::int16_t number) {
    if (PortOpen() || number < kFirstPortNumber || number > kLastPortNumber) {
        return false;
    }
    commPort_ = number;
    return true;
}

bool QtSerialPort::SetDevicePath(std::string path) {
    if (PortOpen()) {
        return false;
    }
    devicePath_ = std::move(path);
    return true;
}

bool QtSerialPort::SetSettings(std::string_view text) {
    DiscardDue();
    const std::optional<LineSettings> settings = ParseLineSettings(text);
    if (!settings || (settings->stopBits == StopBits::OneAndHalf && !kOneAndHalfStopBits)) {
        return false;
    }
    if (!Apply(*settings)) {
        Apply(settings_);
        port_.clearError();
        return false;
    }
    settings_ = *settings;
    return true;
}

bool QtSerialPort::SetPortOpen(bool open) {
    DiscardDue();
    if (!open) {
        Close();
        return true;
    }
    return !PortOpen() && Open();
}

bool QtSerialPort::SetInputMode(int mode) {
    DiscardDue();
    return mode == kInputModeBinary;
}

bool QtSerialPort::SetInputLen(int length) {
    DiscardDue();
    if (length < 0) {
        return false;
    }
    inputLen_ = length;
    return true;
}

bool QtSerialPort::SetInBufferCount(int count) {
    if (count != 0) {
        return false;
    }
    received_.clear();
    if (tcp_.Connected()) {
        tcp_.TakeAll();
        return true;
    }
    if (!port_.isOpen()) {
        return true;
    }
    if (notifying_ > 0) {
        // Inside the receive handler the driver's part waits for the next call on this port,
        // or for the handler's end, whichever comes first: the window discards twice and more
        // in one reply with no call between, and the last discard alone drops what they all
        // would. QSerialPort's own buffer goes now (reading it costs no system call).
        port_.readAll();
        discardDue_ = true;
        return true;
    }
    discardDue_ = false;
    // QSerialPort's own buffer and the driver's (tcflush).
    return port_.clear(QSerialPort::Input);
}

void QtSerialPort::DiscardDue() {
    if (!discardDue_) {
        return;
    }
    discardDue_ = false;
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Input);
    }
}

bool QtSerialPort::SetOutBufferCount(int count) {
    DiscardDue();
    if (count != 0) {
        return false;
    }
    return !port_.isOpen() || port_.clear(QSerialPort::Output);
}

bool QtSerialPort::SetSThreshold(int threshold) {
    DiscardDue();
    return threshold == 0;
}

bool QtSerialPort::SetRThreshold(std::int16_t threshold) {
    DiscardDue();
    if (threshold < 0) {
        return false;
    }
    rThreshold_ = threshold;
    return true;
}

bool QtSerialPort::Output(std::span<const std::uint8_t> bytes) {
    DiscardDue();
    if (tcp_.Connected()) {
        return tcp_.Write(bytes);
    }
    if (!port_.isOpen()) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
#ifdef Q_OS_UNIX
    // With nothing queued before them, the bytes go straight to the driver: QSerialPort's own
    // write switches its write notifier on and off again around every request, and each switch
    // wakes the event loop once more. What the driver does not take at once goes the
    // buffered way below, behind what it took.
    if (port_.bytesToWrite() == 0) {
        const ssize_t written =
            ::write(static_cast<int>(port_.handle()), bytes.data(), bytes.size());
        if (written == static_cast<ssize_t>(bytes.size())) {
            return true;
        }
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
    }
#endif
    const auto size = static_cast<qint64>(bytes.size());
    const bool queued = port_.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
    // QSerialPort only buffers what it is given and sends it once the event loop reports the
    // device writable; flush() hands it to the driver now, without waiting for it to drain,
    // which saves a loop pass on every request.
    port_.flush();
    return queued;
}

std::vector<std::uint8_t> QtSerialPort::Input() {
    DiscardDue();
    if (!PortOpen()) {
        return {};
    }
    TakeArrivedBytes();
    std::vector<std::uint8_t> taken;
    if (inputLen_ == 0 || received_.size() <= static_cast<std::size_t>(inputLen_)) {
        taken.swap(received_);
        return taken;
    }
    const auto end = received_.begin() + inputLen_;
    taken.assign(received_.begin(), end);
    received_.erase(received_.begin(), end);
    return taken;
}

int QtSerialPort::InBufferCount() const {
    const qint64 waiting = tcp_.Connected() ? tcp_.Waiting() : port_.bytesAvailable();
    return static_cast<int>(received_.size() + static_cast<std::size_t>(waiting));
}

void QtSerialPort::OnReadyRead() {
    DiscardDue();
    TakeArrivedBytes();
    // readyRead comes from the event loop, never from inside a call on this interface, so the
    // notification can go out at once instead of a loop pass later.
    if (ReceiveDue()) {
        Notify();
    }
}

void QtSerialPort::TakeArrivedBytes() {
    if (tcp_.Connected()) {
        const std::vector<std::uint8_t> arrived = tcp_.TakeAll();
        received_.insert(received_.end(), arrived.begin(), arrived.end());
        return;
    }
    // readAll always asks the device for more: that is what re-arms the read notifier.
    const QByteArray arrived = port_.readAll();
    received_.insert(received_.end(), arrived.begin(), arrived.end());
}

bool QtSerialPort::ReceiveDue() const {
    return PortOpen() && rThreshold_ > 0 &&
           received_.size() >= static_cast<std::size_t>(rThreshold_);
}

void QtSerialPort::Notify() {
    commEvent_ = kEvReceive;
    if (onComm_) {
        // A copy, so that the handler may replace itself.
        const std::function<void()> handler = onComm_;
        ++notifying_;
        handler();
        --notifying_;
        DiscardDue();
    }
}

void QtSerialPort::OnErrorOccurred(QSerialPort::SerialPortError error) {
    // Errors of a refused open or setting are reported by the call that caused them.
    if (error == QSerialPort::NoError || !port_.isOpen()) {
        return;
    }
    if (DeviceLost(error)) {
        CloseLost();
        return;
    }
    // A read that found nothing (the input was just discarded, or a spurious wake-up) is
    // reported as ReadError or, when errno still holds EAGAIN, as ResourceError; the latter
    // also switches QSerialPort's read notifier off for good. Resume once QSerialPort has
    // returned from its read.
    if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) &&
        !resumePosted_) {
        resumePosted_ = true;
        QMetaObject::invokeMethod(this, &QtSerialPort::ResumeReading, Qt::QueuedConnection);
    }
}

void QtSerialPort::ResumeReading() {
    DiscardDue();
    resumePosted_ = false;
    if (!port_.isOpen()) {
        return;
    }
    if (DeviceLost(port_.error())) {
        CloseLost();
        return;
    }
    port_.clearError();
    TakeArrivedBytes();
    if (ReceiveDue()) {
        Notify();
    }
}

bool QtSerialPort::DeviceLost(QSerialPort::SerialPortError error) const {
#ifdef Q_OS_UNIX
    Q_UNUSED(error);
    // A hung-up terminal (its hardware gone, or a pseudo-terminal's far side closed) polls
    // as HUP for good and refuses its attributes.
    pollfd device{static_cast<int>(port_.handle()), POLLIN, 0};
    if (::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    termios attributes{};
    return ::tcgetattr(device.fd, &attributes) != 0;
#else
    return error == QSerialPort::ResourceError;
#endif
}

bool QtSerialPort::Apply(const LineSettings& settings) {
    bool applied = port_.setBaudRate(settings.baud);
    applied = port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)) && applied;
    applied = port_.setParity(ToQt(settings.parity)) && applied;
    applied = port_.setStopBits(ToQt(settings.stopBits)) && applied;
    return applied;
}

bool QtSerialPort::Open() {
    const std::optional<std::string> device =
        devicePath_.empty() ? DeviceNameForPort(commPort_) : std::optional(devicePath_);
    if (!device) {
        openError_ = {LinkFault::Missing, {}, "no device for port COM" + std::to_string(commPort_)};
        return false;
    }
    received_.clear();
    if (network::IsNetworkPortText(*device)) {
        return OpenNetwork(*device);
    }
    port_.setPortName(QString::fromStdString(*device));
    if (!port_.open(QIODevice::ReadWrite)) {
        KeepOpenError(*device);
        port_.clearError();
        return false;
    }
    openError_ = {};
    // Qt does not flush on open: bytes left in the driver from before would be read as
    // the answer to the next request.
    port_.clear(QSerialPort::AllDirections);
    return true;
}

bool QtSerialPort::OpenNetwork(const std::string& device) {
    const auto parsed = network::ParseNetworkPort(device);
    if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
        openError_ = {LinkFault::Other, device,
                      "not a network port: " + std::string(network::AddressFaultText(*fault))};
        return false;
    }
    const network::NetworkPort& port = std::get<network::NetworkPort>(parsed);
    if (port.mode != network::NetworkMode::RtuOverTcp) {
        // The hex text shows the frames as they go: only a device server carries them so.
        openError_ = {LinkFault::Other, device,
                      "the window reaches a device server by rtu+tcp:// only, not Modbus TCP"};
        return false;
    }
    openError_ = tcp_.Connect(port, kWindowConnectTimeout);
    return !openError_.failed();
}

void QtSerialPort::OnTcpArrived() {
    TakeArrivedBytes();
    if (ReceiveDue()) {
        Notify();
    }
}

void QtSerialPort::KeepOpenError(const std::string& device) {
    openError_ =
        ClassifyOpenFailure(device, Reported(port_.error()), port_.errorString().toStdString());
}

void QtSerialPort::CloseLost() {
    Close();
    if (onLost_) {
        const std::function<void()> handler = onLost_;
        handler();
    }
}

void QtSerialPort::Close() {
    tcp_.Close();
    if (port_.isOpen()) {
        port_.close();
    }
    port_.clearError();
    received_.clear();
}

}  // namespace kt7604
