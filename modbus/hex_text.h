#pragma once
// Frames as hexadecimal text, as the window, the records, kt7604ctl, the bridge's log and the
// simulator's log show them. No I/O.

#include <cstdint>
#include <span>
#include <string>

namespace kt7604 {

// One byte as two upper-case hexadecimal digits.
std::string FormatHex(std::uint8_t bb);

// Per byte: its two digits followed by one space ("01 03 ... C9 ").
std::string CommandText(std::span<const std::uint8_t> frame);

// Per byte: one space followed by its two digits (" 01 03 ..."); empty for no bytes.
std::string ReceivedText(std::span<const std::uint8_t> bytes);

}  // namespace kt7604
