#pragma once
// How long a Modbus RTU frame is, told from its first bytes: the one rule of every framer in
// the tool (the simulator cutting requests, the line client assembling replies, kt7604ctl
// finding pushed frames). It knows functions 3 (read registers) and 6 (write one register);
// what a device speaks beyond them, the caller tells it by the device's table. No I/O.

#include <cstddef>
#include <cstdint>
#include <span>

#include "modbus/device_frames.h"

namespace kt7604 {

enum class FrameDirection { Request, Reply };

struct FrameLength {
    enum class Status {
        NeedMore,  // the bytes so far do not tell; `bytes` is how many must be held to tell
        Known,     // the whole frame is `bytes` long
        Unknown,   // a function of no known length
    };
    Status status = Status::NeedMore;
    std::size_t bytes = 0;

    bool Known() const { return status == Status::Known; }
    friend bool operator==(const FrameLength&, const FrameLength&) = default;
};

// A request of function 3 or 6 is 8 bytes (station, function, two words, check code), one of
// the device's own functions as long as its table says. A reply: an exception
// (function | 0x80) is 5 bytes; function 3 and the device's own functions are 5 + the byte
// count (byte 2); function 6 is the 8-byte echo, unless byte 2 is the byte count of one of
// the device's counted write replies (then 5 + that count).
FrameLength FrameLengthOf(std::span<const std::uint8_t> prefix, FrameDirection direction,
                          const DeviceFrames& device);

}  // namespace kt7604
