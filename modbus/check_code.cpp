#include "modbus/check_code.h"

namespace kt7604 {

std::uint16_t Crc16Value(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = (reg & 1U) != 0;
            reg = static_cast<std::uint16_t>(reg >> 1U);
            if (lsb) {
                reg ^= 0xA001;
            }
        }
    }
    return reg;
}

void AppendCheckCode(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = Crc16Value(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8U));
}

bool CheckCodeMatches(std::span<const std::uint8_t> frame) {
    if (frame.size() < 2) {
        return false;
    }
    const std::uint16_t crc = Crc16Value(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFFU) && frame[frame.size() - 1] == (crc >> 8U);
}

}  // namespace kt7604
