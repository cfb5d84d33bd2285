#pragma once
// Byte-level routines of the protocol: the Modbus RTU check code and the hexadecimal texts of
// request frames and received bytes. No I/O.

#include <cstdint>
#include <span>
#include <string>

namespace kt7604 {

// Results of the last Crc16 call. Mind the names, kept from the window's variables: HiByte
// holds the check code's LOW-order byte (sent first, frame byte 6) and LoByte its HIGH-order
// byte (sent second, frame byte 7).
struct CrcBytes {
    std::int32_t HiByte = 0;
    std::uint8_t LoByte = 0;
};

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR) of cmdstring[0..j],
// computed bit by bit. j = -1 covers no byte. A j past the last index throws
// std::out_of_range and leaves `out` untouched.
void Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j, CrcBytes& out);

// The 16-bit check code itself, for the simulator and tests that build replies.
std::uint16_t Crc16Value(std::span<const std::uint8_t> bytes);

// One byte as two upper-case hexadecimal digits.
std::string FormatHex(std::uint8_t bb);

// Per byte: its two digits followed by one space ("01 03 ... C9 ").
std::string CommandText(std::span<const std::uint8_t> frame);

// Per byte: one space followed by its two digits (" 01 03 ..."); empty for no bytes.
std::string ReceivedText(std::span<const std::uint8_t> bytes);

}  // namespace kt7604
