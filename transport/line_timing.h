#pragma once
// Times on a serial line at a given baud rate, for the silence between frames and for how long
// a frame is on the wire.

#include <chrono>
#include <cstddef>

namespace kt7604::transport {

// One character of 8 data bits, a start and a stop bit, as the line is set (8N1).
std::chrono::nanoseconds CharacterTime(int baud);

// The bytes' time on the wire.
std::chrono::nanoseconds WireTime(std::size_t bytes, int baud);

// The silence that must separate two frames: 3.5 characters of 11 bits, as the Modbus line
// rules count them, and a fixed 1.75 ms above 19200 baud.
std::chrono::nanoseconds FrameGap(int baud);

}  // namespace kt7604::transport
