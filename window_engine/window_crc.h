#pragma once
// The check code as the window's transmit sequence keeps it: two variables of the window,
// filled from the first j + 1 bytes of the frame being built.

#include <cstdint>
#include <span>

namespace kt7604 {

// Results of the last Crc16 call. Mind the names, kept from the window's variables: HiByte
// holds the check code's LOW-order byte (sent first, frame byte 6) and LoByte its HIGH-order
// byte (sent second, frame byte 7).
struct CrcBytes {
    std::int32_t HiByte = 0;
    std::uint8_t LoByte = 0;
};

// The check code of cmdstring[0..j] (modbus/check_code.h) split into `out`. j = -1 covers no
// byte. A j past the last index throws std::out_of_range and leaves `out` untouched.
void Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j, CrcBytes& out);

}  // namespace kt7604
