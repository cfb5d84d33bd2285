#pragma once
// Splits a received RTU frame into station, function and data, after checking its CRC.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kt7604::sim {

// Station, function and a two-byte check code.
inline constexpr std::size_t kMinFrameLength = 4;

struct ParsedRequest {
    std::uint8_t station;
    std::uint8_t function;
    std::span<const std::uint8_t> data;  // between the function code and the check code
};

// Nothing for a frame shorter than kMinFrameLength or with a wrong check code. The request's
// data views `frame`.
std::optional<ParsedRequest> ParseRequest(std::span<const std::uint8_t> frame);

// The two big-endian words of a four-byte data field (register and count or value).
struct RegisterWords {
    std::uint16_t reg;
    std::uint16_t word;
};
std::optional<RegisterWords> ReadRegisterWords(std::span<const std::uint8_t> data);

}  // namespace kt7604::sim
