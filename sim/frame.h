#pragma once
// A Modbus RTU frame as raw bytes, and the check code that closes it.

#include <cstdint>
#include <span>
#include <vector>

namespace kt7604::sim {

using Frame = std::vector<std::uint8_t>;

// Appends the CRC-16/MODBUS of everything in `frame`, low-order byte first.
void AppendCrc(Frame& frame);

// True when the last two bytes are the check code of the bytes before them.
bool CrcMatches(std::span<const std::uint8_t> frame);

}  // namespace kt7604::sim
