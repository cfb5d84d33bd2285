#pragma once
// One serial device over QSerialPort, on the event loop's thread (serial_channel.h): the
// device of every build but Windows'.
//
// - 1.5 stop bits are refused where the system has no such setting (everywhere but Windows).
// - The line is claimed before it is opened (platform/line_claim.h), by what the device is,
//   and let go when it closes: a line another program holds, under whatever name, is busy
//   and its holder named. QSerialPort's own lock file goes by the name it was given, and its
//   exclusive mode does not keep root out.
// - A failed open is classified from what QSerialPort reported.
// - `arrived` also runs when reading resumed after an empty read: a read that found nothing
//   switches QSerialPort's read notification off, and reading is resumed once QSerialPort has
//   returned from that read.
// - With nothing queued before them, written bytes go straight to the driver.

#include <QSerialPort>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/line_claim.h"
#include "serial/serial_channel.h"

namespace kt7604 {

class QtSerialDevice : public SerialChannel {
public:
    explicit QtSerialDevice(QObject* parent = nullptr);
    ~QtSerialDevice() override;

    void SetEvents(std::function<void()> arrived, std::function<void()> lost) override;
    bool Supports(const LineSettings& settings) const override;
    // false when the device refuses one of the settings; its error is then kept until
    // ClearError.
    bool Apply(const LineSettings& settings) override;
    void ClearError() override;
    LinkFailure Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override { return port_.isOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override;
    // Asking QSerialPort for more is also what re-arms its read notification.
    void ReadInto(std::vector<std::uint8_t>& into) override;
    std::size_t Waiting() const override {
        return static_cast<std::size_t>(port_.bytesAvailable());
    }
    // QSerialPort's own buffer and the driver's (tcflush).
    bool DiscardInput() override;
    // QSerialPort's own buffer now (reading it costs no system call), the driver's at
    // FinishDiscard.
    void DiscardInputSoon() override;
    void FinishDiscard() override;
    bool DiscardOutput() override;

private:
    void OnErrorOccurred(QSerialPort::SerialPortError error);
    void ResumeReading();
    bool DeviceLost(QSerialPort::SerialPortError error) const;
    void CloseLost();

    QSerialPort port_{this};  // a child: it belongs to this object's tree and thread
    platform::LineClaim claim_;
    std::function<void()> arrived_;
    std::function<void()> lost_;
    bool resumePosted_ = false;
    bool discardDue_ = false;  // the driver's discard DiscardInputSoon left
};

}  // namespace kt7604
