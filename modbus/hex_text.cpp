#include "modbus/hex_text.h"

namespace kt7604 {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& text, std::uint8_t bb) {
    text.push_back(kHexDigits[bb >> 4U]);
    text.push_back(kHexDigits[bb & 0x0FU]);
}

}  // namespace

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
