/*
 * Carries the serial control's model over either a serial device or a TCP stream, chosen at open
 * by the form of the device name. Arrivals from both are gathered in one buffer, the handler is
 * notified once that buffer reaches the threshold, and Input takes bytes out of it. A driver
 * discard requested inside the handler is postponed, so calls that touch the device's settings or
 * data finish it first; otherwise it could drop bytes that arrived later. Loss of either link
 * closes both and then tells the owner.
 */
#include "window_port/qt_serial_port.h"

#include <algorithm>
#include <iterator>

#include "network/network_port.h"
#include "serial/device_names.h"
#include "serial/system_serial_device.h"

namespace kt7604 {

QtSerialPort::QtSerialPort(QObject* parent)
    : QtSerialPort(std::make_unique<SystemSerialDevice>(), parent) {}

QtSerialPort::QtSerialPort(std::unique_ptr<SerialChannel> device, QObject* parent)
    : QObject(parent), device_(std::move(device)) {
    // The device has two owners, this object's tree and the unique_ptr. The member is destroyed
    // before the QObject base, and a deleted child leaves its parent's list, so it is deleted only
    // once.
    device_->setParent(this);
    device_->Apply(settings_);
    device_->SetEvents([this] { OnReadyRead(); }, [this] { CloseLost(); });
}

QtSerialPort::~QtSerialPort() {
    // Nothing of ours may run while the member device closes itself.
    device_->SetEvents({}, {});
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
    if (!settings || !device_->Supports(*settings)) {
        return false;
    }
    if (!device_->Apply(*settings)) {
        // A failed Apply may have changed part of the line, so the previous settings are put back
        // and the error left by the attempt is cleared. settings_ still holds the old set here.
        device_->Apply(settings_);
        device_->ClearError();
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
    // Opening an already open port is refused without touching the connection or the last open
    // error, while closing a closed port succeeds.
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
    // Bytes may wait in two places, here and in the link below, and a discard has to empty both or
    // old bytes would be counted towards the next reply.
    received_.clear();
    if (tcp_.Connected()) {
        tcp_.TakeAll();
        return true;
    }
    if (!device_->IsOpen()) {
        return true;
    }
    if (notifying_ > 0) {
        // Inside the receive handler the driver's part may wait for the next call on this
        // port, or for the handler's end, whichever comes first: the window discards twice and
        // more in one reply with no call between, and the last discard alone drops what they
        // all would.
        device_->DiscardInputSoon();
        return true;
    }
    return device_->DiscardInput();
}

bool QtSerialPort::SetOutBufferCount(int count) {
    DiscardDue();
    if (count != 0) {
        return false;
    }
    return device_->DiscardOutput();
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
    return device_->Write(bytes);
}

std::vector<std::uint8_t> QtSerialPort::Input() {
    DiscardDue();
    if (!PortOpen()) {
        return {};
    }
    TakeArrivedBytes();
    std::vector<std::uint8_t> taken;
    // A length of 0, or one that covers the whole buffer, hands everything over by a swap.
    // Otherwise only the front goes: length 4 with 10 bytes waiting returns 4 and keeps 6 in
    // order.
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
    // Bytes still held by the link are added because Input would fetch them before answering.
    const std::size_t waiting =
        tcp_.Connected() ? static_cast<std::size_t>(tcp_.Waiting()) : device_->Waiting();
    return static_cast<int>(received_.size() + waiting);
}

void QtSerialPort::OnReadyRead() {
    DiscardDue();
    TakeArrivedBytes();
    // The device reports arrivals from the event loop, never from inside a call on this
    // interface, so the notification can go out at once instead of a loop pass later.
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
    device_->ReadInto(received_);
}

bool QtSerialPort::ReceiveDue() const {
    // The whole untaken buffer counts, not just the latest arrival: with a threshold of 9, 5 bytes
    // stay silent and 4 more raise the notification.
    return PortOpen() && rThreshold_ > 0 &&
           received_.size() >= static_cast<std::size_t>(rThreshold_);
}

void QtSerialPort::Notify() {
    commEvent_ = kEvReceive;
    if (onComm_) {
        // A copy, so that the handler may replace itself.
        const std::function<void()> handler = onComm_;
        // A counter rather than a flag, so that if a handler runs an event loop and a second one
        // starts inside it, the inner return does not end the outer one's postponement of
        // discards.
        ++notifying_;
        handler();
        --notifying_;
        DiscardDue();
    }
}

bool QtSerialPort::Open() {
    // A device path set by the caller takes precedence over the port number, which is looked up
    // only when the path is empty.
    const std::optional<std::string> device =
        devicePath_.empty() ? DeviceNameForPort(commPort_) : std::optional(devicePath_);
    if (!device) {
        openError_ = {LinkFault::Missing, {}, "no device for port COM" + std::to_string(commPort_)};
        return false;
    }
    // Emptied before either kind of open, so bytes from an earlier connection cannot count towards
    // the new one's threshold.
    received_.clear();
    if (network::IsNetworkPortText(*device)) {
        return OpenNetwork(*device);
    }
    openError_ = device_->Open(*device);
    return !openError_.failed();
}

bool QtSerialPort::OpenNetwork(const std::string& device) {
    const auto parsed = network::ParseNetworkPort(device);
    // The parse yields either a fault or a port, so the port may be read only after the fault has
    // been ruled out.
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

void QtSerialPort::CloseLost() {
    // Closing comes before the handler so that it already sees the port closed and may open it
    // again without being refused.
    Close();
    if (onLost_) {
        const std::function<void()> handler = onLost_;
        handler();
    }
}

void QtSerialPort::Close() {
    // Both links are closed without asking which one was in use, so neither can keep PortOpen
    // true.
    tcp_.Close();
    device_->Close();
    received_.clear();
}

}  // namespace kt7604
