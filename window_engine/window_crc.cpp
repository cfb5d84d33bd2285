/*
 * Computes the check code over a frame's leading bytes and splits it into the two bytes that close
 * the frame.
 */
#include "window_engine/window_crc.h"

#include <stdexcept>

#include "modbus/check_code.h"

namespace kt7604 {

void Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j, CrcBytes& out) {
    const long count = static_cast<long>(j) + 1;
    if (count < 0 || static_cast<unsigned long>(count) > cmdstring.size()) {
        throw std::out_of_range("Crc16: index past the last byte");
    }
    const std::uint16_t reg = Crc16Value(cmdstring.first(static_cast<std::size_t>(count)));
    // A register of 0x1234 gives HiByte 0x34 and LoByte 0x12.
    out.HiByte = reg & 0xFFU;
    out.LoByte = static_cast<std::uint8_t>(reg >> 8U);
}

}  // namespace kt7604
