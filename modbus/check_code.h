#pragma once
// The Modbus RTU check code (CRC-16/MODBUS: reflected 0xA001, initial 0xFFFF, no final XOR)
// that closes every frame, low-order byte first. No I/O.

#include <cstdint>
#include <span>
#include <vector>

namespace kt7604 {

// The 16-bit check code of `bytes`, computed bit by bit.
std::uint16_t Crc16Value(std::span<const std::uint8_t> bytes);

// Appends the check code of everything in `frame`, low-order byte first.
void AppendCheckCode(std::vector<std::uint8_t>& frame);

// True when the last two bytes are the check code of the bytes before them; false for a frame
// of fewer than two bytes.
bool CheckCodeMatches(std::span<const std::uint8_t> frame);

}  // namespace kt7604
