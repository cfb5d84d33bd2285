#pragma once
// One serial device over QSerialPort, on the event loop's thread: what every user of a serial
// line needs of it and nothing of a serial control's model (the window's port, QtSerialPort,
// and the line client's SerialLink both stand on it).
//
// - Apply takes line settings: kept for the next open, in force at once on an open device.
//   1.5 stop bits are refused where the system has no such setting (everywhere but Windows).
// - Open opens the device by its path and discards whatever the driver still holds from before
//   the open, so a stale reply is never taken for a new one; a failed open says why, classified
//   by open_failure.h from what QSerialPort reported.
// - `arrived` runs from the event loop when bytes came (or when reading resumed after an empty
//   read); ReadInto takes them. A read that found nothing switches QSerialPort's read
//   notification off; reading is resumed once QSerialPort has returned from that read.
// - A lost device (USB adapter pulled, far side of a pseudo-terminal closed) closes itself, and
//   `lost` runs, from the event loop.
// - Write queues all bytes and returns at once; with nothing queued before them they go
//   straight to the driver.

#include <QObject>
#include <QSerialPort>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/link_fault.h"
#include "serial/line_settings.h"

namespace kt7604 {

class QtSerialDevice : public QObject {
public:
    explicit QtSerialDevice(QObject* parent = nullptr);
    ~QtSerialDevice() override;

    void SetEvents(std::function<void()> arrived, std::function<void()> lost);

    // Whether this system can set `settings` at all.
    static bool Supports(const LineSettings& settings);
    // false when the device refuses one of the settings; its error is then kept until
    // ClearError.
    bool Apply(const LineSettings& settings);
    void ClearError();

    // Fault None once open; otherwise why not, the device named by `path`.
    LinkFailure Open(const std::string& path);
    void Close();
    bool IsOpen() const { return port_.isOpen(); }

    bool Write(std::span<const std::uint8_t> bytes);
    // Appends what arrived to `into`. Asking QSerialPort for more is also what re-arms its read
    // notification.
    void ReadInto(std::vector<std::uint8_t>& into);
    // Bytes ReadInto would take now.
    qint64 Waiting() const { return port_.bytesAvailable(); }
    // Discards what was received and not taken, QSerialPort's and the driver's (tcflush).
    bool DiscardInput();
    // Discards only what QSerialPort already read from the driver (no system call).
    void DropRead() { port_.readAll(); }
    // Discards what is queued and not yet sent.
    bool DiscardOutput();

private:
    void OnErrorOccurred(QSerialPort::SerialPortError error);
    void ResumeReading();
    bool DeviceLost(QSerialPort::SerialPortError error) const;
    void CloseLost();

    QSerialPort port_{this};  // a child: it belongs to this object's tree and thread
    std::function<void()> arrived_;
    std::function<void()> lost_;
    bool resumePosted_ = false;
};

}  // namespace kt7604
