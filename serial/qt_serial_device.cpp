#include "serial/qt_serial_device.h"

#include <QByteArray>
#include <QString>
#include <system_error>

#include "serial/open_failure.h"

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

QtSerialDevice::QtSerialDevice(QObject* parent) : SerialChannel(parent) {
    port_.setFlowControl(QSerialPort::NoFlowControl);
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        if (arrived_) {
            arrived_();
        }
    });
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialDevice::OnErrorOccurred);
}

QtSerialDevice::~QtSerialDevice() {
    // No slot of ours may run while the member port closes itself.
    port_.disconnect(this);
}

void QtSerialDevice::SetEvents(std::function<void()> arrived, std::function<void()> lost) {
    arrived_ = std::move(arrived);
    lost_ = std::move(lost);
}

bool QtSerialDevice::Supports(const LineSettings& settings) const {
    return settings.stopBits != StopBits::OneAndHalf || kOneAndHalfStopBits;
}

bool QtSerialDevice::Apply(const LineSettings& settings) {
    bool applied = port_.setBaudRate(settings.baud);
    applied = port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)) && applied;
    applied = port_.setParity(ToQt(settings.parity)) && applied;
    applied = port_.setStopBits(ToQt(settings.stopBits)) && applied;
    return applied;
}

void QtSerialDevice::ClearError() {
    port_.clearError();
}

LinkFailure QtSerialDevice::Open(const std::string& path) {
    // An open port keeps its claim (QSerialPort refuses to open it again).
    const bool wasOpen = port_.isOpen();
    platform::LineHolder holder;
    if (!wasOpen && claim_.Take(path, holder) == platform::LineClaim::Outcome::Held) {
        LinkFailure failure =
            ClassifyOpenFailure(path, LinkFault::Busy,
                                std::make_error_code(std::errc::device_or_resource_busy).message());
        if (failure.fault == LinkFault::Busy) {
            failure.holder = {holder.program, holder.process};
        }
        return failure;
    }
    port_.setPortName(QString::fromStdString(path));
    if (!port_.open(QIODevice::ReadWrite)) {
        if (!wasOpen) {
            claim_.Release();
        }
        // Classified before the error is cleared.
        LinkFailure failure =
            ClassifyOpenFailure(path, Reported(port_.error()), port_.errorString().toStdString());
        port_.clearError();
        return failure;
    }
    // Qt does not flush on open: bytes left in the driver from before would be read as the
    // answer to the next request.
    port_.clear(QSerialPort::AllDirections);
    return {};
}

void QtSerialDevice::Close() {
    discardDue_ = false;
    if (port_.isOpen()) {
        port_.close();
    }
    claim_.Release();
    port_.clearError();
}

bool QtSerialDevice::Write(std::span<const std::uint8_t> bytes) {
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

void QtSerialDevice::ReadInto(std::vector<std::uint8_t>& into) {
    // readAll always asks the device for more: that is what re-arms the read notifier.
    const QByteArray arrived = port_.readAll();
    into.insert(into.end(), arrived.begin(), arrived.end());
}

bool QtSerialDevice::DiscardInput() {
    discardDue_ = false;
    return !port_.isOpen() || port_.clear(QSerialPort::Input);
}

void QtSerialDevice::DiscardInputSoon() {
    if (port_.isOpen()) {
        port_.readAll();
        discardDue_ = true;
    }
}

void QtSerialDevice::FinishDiscard() {
    if (discardDue_) {
        DiscardInput();
    }
}

bool QtSerialDevice::DiscardOutput() {
    return !port_.isOpen() || port_.clear(QSerialPort::Output);
}

void QtSerialDevice::OnErrorOccurred(QSerialPort::SerialPortError error) {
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
        QMetaObject::invokeMethod(this, &QtSerialDevice::ResumeReading, Qt::QueuedConnection);
    }
}

void QtSerialDevice::ResumeReading() {
    resumePosted_ = false;
    if (!port_.isOpen()) {
        return;
    }
    if (DeviceLost(port_.error())) {
        CloseLost();
        return;
    }
    port_.clearError();
    if (arrived_) {
        arrived_();
    }
}

bool QtSerialDevice::DeviceLost(QSerialPort::SerialPortError error) const {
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

void QtSerialDevice::CloseLost() {
    Close();
    if (lost_) {
        const std::function<void()> handler = lost_;
        handler();
    }
}

}  // namespace kt7604
