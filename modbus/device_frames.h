#pragma once
// What a device speaks beyond plain Modbus, in the terms the frame rules take it
// (frame_length.h, reply_check.h): its own functions and the writes it answers otherwise than
// with the echo. The rules know functions 3 and 6 and are told the rest by the device's table,
// as a library is told them by its caller; the sensor's is sensor::kFrames. No I/O.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kt7604 {

// A function of the device's own. Its request is `requestLength` bytes; its reply has a read
// reply's layout (station, function, byte count, data, check code) and is `replyLength` bytes
// whole, so its byte count is replyLength - 5.
struct OwnFunction {
    std::uint8_t code = 0;
    std::size_t requestLength = 0;
    std::size_t replyLength = 0;
};

// A register whose write (function 6) the device answers in a read reply's layout instead of
// the echo, `replyLength` bytes whole. Such a reply is told from an echo by byte 2, its byte
// count (replyLength - 5), where an echo holds the register's high-order byte: the device has
// no register whose high-order byte is that count.
struct CountedWriteReply {
    std::uint16_t registerAddress = 0;
    std::size_t replyLength = 0;
};

struct DeviceFrames {
    std::span<const OwnFunction> functions;
    std::span<const CountedWriteReply> countedWrites;

    // The own function `code`, or nullptr.
    constexpr const OwnFunction* Function(std::uint8_t code) const {
        for (const OwnFunction& f : functions) {
            if (f.code == code) {
                return &f;
            }
        }
        return nullptr;
    }
};

// Bytes of a counted reply besides its data: station, function, byte count, two check-code
// bytes.
inline constexpr std::size_t kCountedReplyOverhead = 5;

}  // namespace kt7604
