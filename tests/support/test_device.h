#pragma once
// The device that tests tell the frame rules of: an address read of its own (0x25, a
// seven-byte reply), a function 0x41 of six-byte requests and nine-byte replies, and a write
// to 0x0B00 answered in seven bytes (byte count 2) instead of the echo; and plain Modbus, told
// nothing. Written here from the frames, not taken from the sensor's table.

#include "modbus/device_frames.h"

namespace kt7604::testing {

inline constexpr OwnFunction kOwnFunctions[] = {{0x25, 8, 7}, {0x41, 6, 9}};
inline constexpr CountedWriteReply kCountedWrites[] = {{0x0B00, 7}};
inline constexpr DeviceFrames kDevice{kOwnFunctions, kCountedWrites};
inline constexpr DeviceFrames kPlain{};

}  // namespace kt7604::testing
