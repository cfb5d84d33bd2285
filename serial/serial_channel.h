#pragma once
// One serial device as the event loop's thread drives it: what the window's port (QtSerialPort)
// and the line client's serial link (SerialLink) both need of it, and nothing of a serial
// control's model. Two stand behind it: QtSerialDevice over QSerialPort, and NativeSerialDevice
// over the system's own calls (the device of the Windows build); SystemSerialDevice
// (system_serial_device.h) names the one this build's programs use.
//
// - Apply takes line settings: kept for the next open, in force at once on an open device; a
//   set the device refuses is false.
// - Open opens the device by its path and discards whatever the driver still holds from before
//   the open, so a stale reply is never taken for a new one; a failed open says why, classified
//   by open_failure.h.
// - `arrived` runs from the event loop when bytes came; ReadInto takes them. `lost` runs from
//   the event loop when the device went away (USB adapter pulled, far side of a
//   pseudo-terminal closed); the device is closed by then. Neither runs from inside a call.
// - Write queues all bytes and returns at once.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/link_fault.h"
#include "serial/line_settings.h"

namespace kt7604 {

class SerialChannel : public QObject {
public:
    using QObject::QObject;

    virtual void SetEvents(std::function<void()> arrived, std::function<void()> lost) = 0;

    // Whether this device can be set to `settings` at all.
    virtual bool Supports(const LineSettings& settings) const = 0;
    virtual bool Apply(const LineSettings& settings) = 0;
    // Forgets the error a refused Apply left.
    virtual void ClearError() = 0;

    // Fault None once open; otherwise why not, the device named by `path`.
    virtual LinkFailure Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Appends what arrived to `into`.
    virtual void ReadInto(std::vector<std::uint8_t>& into) = 0;
    // Bytes ReadInto would take now.
    virtual std::size_t Waiting() const = 0;

    // Discards what was received and not taken, the driver's part too.
    virtual bool DiscardInput() = 0;
    // The same, for a caller that may discard again before it does anything else: what the
    // device has taken from the driver goes now; a device whose driver discard costs a system
    // call may leave that for FinishDiscard, so that several discards cost one.
    virtual void DiscardInputSoon() = 0;
    // Carries out the driver's discard that DiscardInputSoon left; nothing when none was left.
    virtual void FinishDiscard() = 0;
    // Discards what is queued and not yet sent.
    virtual bool DiscardOutput() = 0;
};

}  // namespace kt7604
