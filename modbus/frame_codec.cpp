#include "modbus/frame_codec.h"

#include <stdexcept>

namespace kt7604 {

namespace {

std::uint16_t Crc16Register(std::span<const std::uint8_t> bytes) {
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

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& text, std::uint8_t bb) {
    text.push_back(kHexDigits[bb >> 4U]);
    text.push_back(kHexDigits[bb & 0x0FU]);
}

}  // namespace

void Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j, CrcBytes& out) {
    const long count = static_cast<long>(j) + 1;
    if (count < 0 || static_cast<unsigned long>(count) > cmdstring.size()) {
        throw std::out_of_range("Crc16: index past the last byte");
    }
    const std::uint16_t reg = Crc16Register(cmdstring.first(static_cast<std::size_t>(count)));
    out.HiByte = reg & 0xFFU;
    out.LoByte = static_cast<std::uint8_t>(reg >> 8U);
}

std::uint16_t Crc16Value(std::span<const std::uint8_t> bytes) {
    return Crc16Register(bytes);
}

std::string FormatHex(std::uint8_t bb) {
    std::string text;
    AppendHex(text, bb);
    return text;
}

std::string CommandText(std::span<const std::uint8_t> frame) {
    std::string text;
    text.reserve(frame.size() * 3);
    for (std::uint8_t byte : frame) {
        AppendHex(text, byte);
        text.push_back(' ');
    }
    return text;
}

std::string ReceivedText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        text.push_back(' ');
        AppendHex(text, byte);
    }
    return text;
}

}  // namespace kt7604
