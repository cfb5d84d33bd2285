#include "serial/native_serial_port.h"

#include <QMetaObject>
#include <array>
#include <chrono>

#include "network/network_port.h"
#include "serial/device_names.h"

namespace kt7604 {
namespace {

platform::SerialFraming Framing(const LineSettings& settings) {
    platform::SerialFraming framing;
    framing.baud = settings.baud;
    framing.dataBits = settings.dataBits;
    switch (settings.parity) {
        case Parity::None:
            framing.parity = platform::SerialParity::None;
            break;
        case Parity::Even:
            framing.parity = platform::SerialParity::Even;
            break;
        case Parity::Odd:
            framing.parity = platform::SerialParity::Odd;
            break;
        case Parity::Mark:
            framing.parity = platform::SerialParity::Mark;
            break;
        case Parity::Space:
            framing.parity = platform::SerialParity::Space;
            break;
    }
    switch (settings.stopBits) {
        case StopBits::One:
            framing.stopBits = platform::SerialStopBits::One;
            break;
        case StopBits::OneAndHalf:
            framing.stopBits = platform::SerialStopBits::OneAndHalf;
            break;
        case StopBits::Two:
            framing.stopBits = platform::SerialStopBits::Two;
            break;
    }
    return framing;
}

LinkFault Reported(platform::SerialOpenFault fault) {
    switch (fault) {
        case platform::SerialOpenFault::Missing:
            return LinkFault::Missing;
        case platform::SerialOpenFault::Refused:
            return LinkFault::Permission;
        case platform::SerialOpenFault::NotSerial:
            return LinkFault::NotSerial;
        case platform::SerialOpenFault::Other:
            break;
    }
    return LinkFault::Other;
}

// How long one wait of the reader lasts before it looks whether the port is closing; closing
// interrupts the wait, so this only bounds a wake-up that was missed.
constexpr std::chrono::milliseconds kReaderWait{1000};

}  // namespace

NativeSerialPort::NativeSerialPort(QObject* parent) : QObject(parent) {}

NativeSerialPort::~NativeSerialPort() {
    Close();
}

bool NativeSerialPort::SetCommPort(std::int16_t number) {
    if (PortOpen() || number < kFirstPortNumber || number > kLastPortNumber) {
        return false;
    }
    commPort_ = number;
    return true;
}

bool NativeSerialPort::SetDevicePath(std::string path) {
    if (PortOpen()) {
        return false;
    }
    devicePath_ = std::move(path);
    return true;
}

bool NativeSerialPort::SetSettings(std::string_view text) {
    const std::optional<LineSettings> settings = ParseLineSettings(text);
    if (!settings ||
        (settings->stopBits == StopBits::OneAndHalf && !platform::OneAndHalfStopBitsSupported())) {
        return false;
    }
    if (device_.IsOpen() && device_.Configure(Framing(*settings))) {
        return false;
    }
    settings_ = *settings;
    return true;
}

bool NativeSerialPort::SetPortOpen(bool open) {
    if (!open) {
        Close();
        return true;
    }
    return !PortOpen() && Open();
}

bool NativeSerialPort::SetInputMode(int mode) {
    return mode == kInputModeBinary;
}

bool NativeSerialPort::SetInputLen(int length) {
    if (length < 0) {
        return false;
    }
    inputLen_ = length;
    return true;
}

bool NativeSerialPort::SetInBufferCount(int count) {
    if (count != 0) {
        return false;
    }
    received_.clear();
    if (tcp_.Connected()) {
        tcp_.TakeAll();
        return true;
    }
    if (!device_.IsOpen()) {
        return true;
    }
    {
        const std::lock_guard lock(lock_);
        arrived_.clear();
    }
    return !device_.Discard(true, false);
}

bool NativeSerialPort::SetOutBufferCount(int count) {
    if (count != 0) {
        return false;
    }
    if (!device_.IsOpen()) {
        return true;
    }
    {
        const std::lock_guard lock(lock_);
        outgoing_.clear();
        ++outputDiscards_;
    }
    return !device_.Discard(false, true);
}

bool NativeSerialPort::SetSThreshold(int threshold) {
    return threshold == 0;
}

bool NativeSerialPort::SetRThreshold(std::int16_t threshold) {
    if (threshold < 0) {
        return false;
    }
    rThreshold_ = threshold;
    return true;
}

bool NativeSerialPort::Output(std::span<const std::uint8_t> bytes) {
    if (tcp_.Connected()) {
        return tcp_.Write(bytes);
    }
    if (!device_.IsOpen()) {
        return false;
    }
    if (!bytes.empty()) {
        const std::lock_guard lock(lock_);
        outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
        outgoingQueued_.notify_one();
    }
    return true;
}

std::vector<std::uint8_t> NativeSerialPort::Input() {
    if (!PortOpen()) {
        return {};
    }
    if (tcp_.Connected()) {
        const std::vector<std::uint8_t> arrived = tcp_.TakeAll();
        received_.insert(received_.end(), arrived.begin(), arrived.end());
    } else {
        MoveArrived();
    }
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

int NativeSerialPort::InBufferCount() const {
    if (tcp_.Connected()) {
        return static_cast<int>(received_.size() + static_cast<std::size_t>(tcp_.Waiting()));
    }
    return static_cast<int>(received_.size());
}

int NativeSerialPort::HeldByTheReader() const {
    const std::lock_guard lock(lock_);
    return static_cast<int>(arrived_.size());
}

std::size_t NativeSerialPort::MoveArrived() {
    const std::lock_guard lock(lock_);
    const std::size_t moved = arrived_.size();
    received_.insert(received_.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
    return moved;
}

bool NativeSerialPort::Open() {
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
    platform::SerialOpenFault fault = platform::SerialOpenFault::Other;
    if (const std::error_code error = device_.Open(*device, Framing(settings_), fault)) {
        openError_ = ClassifyOpenFailure(*device, Reported(fault), error.message());
        return false;
    }
    openError_ = {};
    {
        const std::lock_guard lock(lock_);
        arrived_.clear();
        outgoing_.clear();
        takePosted_ = false;
        lostPosted_ = false;
        stopping_ = false;
    }
    reader_ = std::thread([this] { ReadUntilClosed(); });
    writer_ = std::thread([this] { WriteUntilClosed(); });
    return true;
}

bool NativeSerialPort::OpenNetwork(const std::string& device) {
    const auto parsed = network::ParseNetworkPort(device);
    if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
        openError_ = {LinkFault::Other, device,
                      "not a network port: " + std::string(network::AddressFaultText(*fault))};
        return false;
    }
    const network::NetworkPort& port = std::get<network::NetworkPort>(parsed);
    if (port.mode != network::NetworkMode::RtuOverTcp) {
        openError_ = {LinkFault::Other, device,
                      "the window reaches a device server by rtu+tcp:// only, not Modbus TCP"};
        return false;
    }
    openError_ = tcp_.Connect(port, kWindowConnectTimeout);
    return !openError_.failed();
}

void NativeSerialPort::ReadUntilClosed() {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        std::error_code error;
        const std::size_t got = device_.Read(buffer, kReaderWait, error);
        if (error) {
            PostLost();
            return;
        }
        const std::lock_guard lock(lock_);
        if (stopping_) {
            return;
        }
        if (got == 0) {
            continue;
        }
        arrived_.insert(arrived_.end(), buffer.begin(), buffer.begin() + got);
        if (!takePosted_) {
            takePosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { TakeArrived(); }, Qt::QueuedConnection);
        }
    }
}

void NativeSerialPort::WriteUntilClosed() {
    // How long one write waits for the driver before the writer looks whether the output was
    // discarded or the port is closing.
    constexpr std::chrono::milliseconds kWriteWait{100};
    std::unique_lock lock(lock_);
    for (;;) {
        outgoingQueued_.wait(lock, [this] { return stopping_ || !outgoing_.empty(); });
        if (stopping_) {
            return;
        }
        std::vector<std::uint8_t> sending;
        sending.swap(outgoing_);
        const std::uint64_t discards = outputDiscards_;
        std::size_t sent = 0;
        while (sent < sending.size()) {
            lock.unlock();
            std::size_t written = 0;
            const std::error_code error =
                device_.Write(std::span(sending).subspan(sent), kWriteWait, written);
            lock.lock();
            if (stopping_) {
                return;
            }
            if (error) {
                lock.unlock();
                PostLost();
                return;
            }
            if (outputDiscards_ != discards) {
                break;
            }
            sent += written;
        }
    }
}

void NativeSerialPort::PostLost() {
    {
        const std::lock_guard lock(lock_);
        if (lostPosted_ || stopping_) {
            return;
        }
        lostPosted_ = true;
    }
    // The device went away: the event loop's thread closes the port and says so.
    QMetaObject::invokeMethod(
        this, [this] { CloseLost(); }, Qt::QueuedConnection);
}

void NativeSerialPort::TakeArrived() {
    {
        const std::lock_guard lock(lock_);
        takePosted_ = false;
    }
    // Bytes that a call on the port took meanwhile were no arrival for this report.
    if (!device_.IsOpen() || MoveArrived() == 0) {
        return;
    }
    if (ReceiveDue()) {
        Notify();
    }
}

void NativeSerialPort::OnTcpArrived() {
    const std::vector<std::uint8_t> arrived = tcp_.TakeAll();
    received_.insert(received_.end(), arrived.begin(), arrived.end());
    if (ReceiveDue()) {
        Notify();
    }
}

bool NativeSerialPort::ReceiveDue() const {
    return PortOpen() && rThreshold_ > 0 &&
           received_.size() >= static_cast<std::size_t>(rThreshold_);
}

void NativeSerialPort::Notify() {
    commEvent_ = kEvReceive;
    if (onComm_) {
        // A copy, so that the handler may replace itself.
        const std::function<void()> handler = onComm_;
        handler();
    }
}

void NativeSerialPort::CloseLost() {
    if (!PortOpen()) {
        return;
    }
    Close();
    if (onLost_) {
        const std::function<void()> handler = onLost_;
        handler();
    }
}

void NativeSerialPort::Close() {
    tcp_.Close();
    if (reader_.joinable()) {
        {
            const std::lock_guard lock(lock_);
            stopping_ = true;
            outgoingQueued_.notify_all();
        }
        device_.Interrupt();
        reader_.join();
        writer_.join();
    }
    device_.Close();
    received_.clear();
    const std::lock_guard lock(lock_);
    arrived_.clear();
    outgoing_.clear();
}

}  // namespace kt7604
