#pragma once
// A serial device opened by the system's own calls: raw bytes, no flow control, the framing
// (baud, data bits, parity, stop bits) set on it, reads that wait for the first byte with a
// deadline and can be interrupted from another thread, writes that return once the driver
// took every byte. The POSIX side is a terminal device set raw with termios; the Windows side
// a COM port opened with CreateFile for overlapped I/O, framed by its DCB, its reads returning
// at the first silence after bytes (COMMTIMEOUTS).
//
// One thread may wait in Read and another in Write while the thread that owns the device
// configures, discards or interrupts; Open and Close are for the owner while neither waits.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "platform/line_claim.h"
#include "platform/native_handle.h"

namespace kt7604::platform {

enum class SerialParity { None, Even, Odd, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };

struct SerialFraming {
    int baud = 9600;
    int dataBits = 8;
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
};

// Whether the system can frame a line with 1.5 stop bits (Windows can, termios cannot).
bool OneAndHalfStopBitsSupported();

// The name the system opens for `device`: on Windows "COM10" (any case) becomes "\\.\COM10",
// the one form that reaches ports above COM9; other names, and every name elsewhere, as given.
std::string SystemDeviceName(const std::string& device);

// Why an open failed, in the terms the callers classify it by.
enum class SerialOpenFault {
    Missing,    // no such device
    Refused,    // not permitted, or held by another program (the systems report these alike)
    Held,       // claimed by another holder (line_claim.h), who is then named by Holder()
    NotSerial,  // it opened, but is no serial device
    Other,
};

class SerialDevice {
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens `device` (SystemDeviceName decides what is opened) raw with `framing`, and
    // discards whatever the driver held from before. On failure the device stays closed and
    // `fault` and the system's error say why. The line is claimed first (line_claim.h), by
    // what the device is, and the claim is kept until Close; beside it the device itself is
    // locked where the system can, so that a program that makes no claim is kept out too.
    std::error_code Open(const std::string& device, const SerialFraming& framing,
                         SerialOpenFault& fault);
    bool IsOpen() const;
    // Closes the device, then lets its claim go.
    void Close();
    // Who held the line when the last Open failed for it (fault Held); nobody otherwise.
    const LineHolder& Holder() const;

    // A framing the device refuses leaves the one in force.
    std::error_code Configure(const SerialFraming& framing);

    // Waits until bytes arrive, `timeout` passes or Interrupt is called, and reads what is
    // there (at most into.size() bytes): 0 for the timeout and the interruption. An error
    // means the device failed or went away (a USB adapter pulled, a pseudo-terminal's far
    // side closed).
    std::size_t Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout,
                     std::error_code& error);

    // Hands bytes to the driver, waiting at most `timeout` for it to take them: `written` says
    // how many it took (all, unless the line is slower than the timeout). An error means the
    // device failed or went away.
    std::error_code Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout,
                          std::size_t& written);

    // Drops what the driver holds for reading, for writing, or both.
    std::error_code Discard(bool input, bool output);

    // Makes the waiting Read return 0 at once, or the next one if none waits. From any thread.
    void Interrupt();

    // For an event loop that waits on the device itself: the handle that is ready to read
    // when bytes came or the device went away (the descriptor on POSIX systems); kNoHandle
    // where the system gives none to wait on (Windows, whose reads wait on a thread).
    NativeHandle Handle() const;
    // What is there now, without waiting, for a caller whose loop saw Handle() ready to read:
    // nothing there then means the device went away (an error).
    std::size_t ReadReady(std::span<std::uint8_t> into, std::error_code& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kt7604::platform
