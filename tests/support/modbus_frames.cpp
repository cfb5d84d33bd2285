/*
 * Turns hex text into bytes and appends a CRC-16 over them, giving tests a complete Modbus RTU
 * frame.
 */
#include "tests/support/modbus_frames.h"

#include "tests/support/scripted_port.h"

namespace kt7604::testing {

std::vector<std::uint8_t> Framed(const std::string& hex) {
    std::vector<std::uint8_t> frame = Bytes(hex);
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : frame) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The lowest bit goes first, so the polynomial 0x8005 appears bit-reversed as 0xA001.
            crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

}  // namespace kt7604::testing
