/*
 * Checks and splits a received frame without copying it, and reads register words from its data.
 */
#include "sim/request_parser.h"

#include "modbus/words.h"
#include "sim/frame.h"

namespace kt7604::sim {

std::optional<ParsedRequest> ParseRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kMinFrameLength || !CheckCodeMatches(frame)) {
        return std::nullopt;
    }
    // The 4 is two leading bytes plus the check code: an 8-byte frame has 4 data bytes.
    return ParsedRequest{frame[0], frame[1], frame.subspan(2, frame.size() - 4)};
}

std::optional<RegisterWords> ReadRegisterWords(std::span<const std::uint8_t> data) {
    if (data.size() != 4) {
        return std::nullopt;
    }
    return RegisterWords{WordAt(data, 0), WordAt(data, 2)};
}

}  // namespace kt7604::sim
