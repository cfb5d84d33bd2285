#pragma once
// A serial device opened for the line: by its path (a COM port's name on Windows), at a baud
// rate, 8 data bits, no parity, one stop bit, no flow control, raw bytes both ways, reads and
// writes that never block, and held by this process alone while open. Each system's side lives
// in a file of its own.

#include <cstdint>
#include <span>
#include <string>

#include "platform/io_result.h"
#include "platform/native_handle.h"

namespace kt7604::platform {

// Why an open failed, as the system told it; the line's own classification stands above.
enum class SerialOpenFault : std::uint8_t {
    None,
    Missing,      // no such device
    Denied,       // the system refused this user
    Busy,         // another program holds it
    NotSerial,    // it is no serial device
    RateRefused,  // the device takes no such rate
    Other,
};

struct SerialOpen {
    SerialOpenFault fault = SerialOpenFault::None;
    std::string message;  // the system's words

    bool failed() const { return fault != SerialOpenFault::None; }
};

class SerialDevice {
public:
    SerialDevice() = default;
    ~SerialDevice() { Close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens a closed device; what the driver held from before the open is discarded.
    SerialOpen Open(const std::string& path, int baud);
    void Close();
    bool IsOpen() const { return handle_ != kNoHandle; }

    // For the event loop: ready to read when bytes came or the device went away, ready to
    // write when the driver takes more.
    NativeHandle Handle() const { return handle_; }

    // What has arrived, up to the buffer's size.
    IoResult Read(std::span<std::uint8_t> buffer);
    // As much as the driver takes now.
    IoResult Write(std::span<const std::uint8_t> bytes);

private:
    NativeHandle handle_ = kNoHandle;
};

}  // namespace kt7604::platform
