#pragma once
// How long a Modbus RTU frame is, told from its first bytes: the one rule of every framer in
// the tool (the simulator cutting requests, the line client assembling replies, kt7604ctl
// finding pushed frames). It knows the functions the sensor speaks: 3 (read registers), 6
// (write one register) and its own 0x25 (address read). No I/O.

#include <cstddef>
#include <cstdint>
#include <span>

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

// A request of function 3, 6 or 0x25 is 8 bytes (station, function, two words, check code).
// A reply: an exception (function | 0x80) is 5 bytes; functions 3 and 0x25 are 5 + the byte
// count (byte 2); function 6 is the 8-byte echo, except the address change's reply
// ss 06 02 nn 00, whose byte 2 is a byte count of 2 (7 bytes: the sensor has no register
// 0x02xx to echo).
FrameLength FrameLengthOf(std::span<const std::uint8_t> prefix, FrameDirection direction);

}  // namespace kt7604
