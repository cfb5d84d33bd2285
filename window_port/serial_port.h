#pragma once
// The serial-port component as the tool uses it: the property and notification model of a
// classic serial communications control. The window's engine reaches the port only through
// this interface; the Qt adapter implements it over QSerialPort and tests use a
// scripted fake.
//
// Contract shared by every setter: it returns false when the component refuses the value (or
// the open), and a refused call leaves the component's state exactly as it was. Whether a
// refusal stops the caller or is skipped is the caller's choice.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kt7604 {

class SerialPort {
public:
    // CommEvent code of a receive notification: at least RThreshold bytes are waiting.
    static constexpr std::int16_t kEvReceive = 2;
    // InputMode value for raw bytes.
    static constexpr int kInputModeBinary = 1;

    virtual ~SerialPort() = default;

    // Port number N names port "COM" + N. Only while the port is closed.
    virtual bool SetCommPort(std::int16_t number) = 0;
    virtual std::int16_t CommPort() const = 0;

    // Line settings "baud,parity,data,stop", for example "9600,N,8,1"; used by the next open.
    virtual bool SetSettings(std::string_view settings) = 0;

    // true opens the port with the current number and settings; false closes it.
    virtual bool SetPortOpen(bool open) = 0;
    // Whether this component holds the port open (false after a failed open or a device loss).
    virtual bool PortOpen() const = 0;

    virtual bool SetInputMode(int mode) = 0;
    // 0: Input returns every waiting byte.
    virtual bool SetInputLen(int length) = 0;
    // 0 discards every received byte not yet taken.
    virtual bool SetInBufferCount(int count) = 0;
    // 0 discards every queued byte not yet sent.
    virtual bool SetOutBufferCount(int count) = 0;
    virtual bool SetSThreshold(int threshold) = 0;
    // n > 0: a receive notification once at least n bytes are waiting; 0: none.
    virtual bool SetRThreshold(std::int16_t threshold) = 0;
    virtual std::int16_t RThreshold() const = 0;

    // Queues all bytes for transmission and returns at once; false when the port is closed.
    virtual bool Output(std::span<const std::uint8_t> bytes) = 0;
    // Returns and removes the waiting bytes (all of them while InputLen is 0).
    virtual std::vector<std::uint8_t> Input() = 0;
    // Why the current notification was raised.
    virtual std::int16_t CommEvent() const = 0;

    // The OnComm notification. It is always delivered from the event loop, never from inside
    // a call on this interface.
    virtual void SetOnComm(std::function<void()> handler) = 0;
};

}  // namespace kt7604
