#pragma once
// The 16-bit words of a Modbus frame (register addresses, counts, values), high-order byte
// first as the protocol sends them. No I/O.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kt7604 {

// The word at bytes[at], bytes[at + 1]; the caller sees that both are there.
constexpr std::uint16_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8U | bytes[at + 1]);
}

// Appends `word`, high-order byte first.
inline void AppendWord(std::vector<std::uint8_t>& frame, std::uint16_t word) {
    frame.push_back(static_cast<std::uint8_t>(word >> 8U));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFFU));
}

}  // namespace kt7604
