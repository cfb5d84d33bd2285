/*
 * Appends and checks a frame's CRC, low byte first; the sum covers all bytes before those two, so
 * a frame shorter than two bytes never matches.
 */
#include "sim/frame.h"

#include "modbus/frame_codec.h"

namespace kt7604::sim {

void AppendCrc(Frame& frame) {
    const std::uint16_t crc = Crc16Value(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool CrcMatches(std::span<const std::uint8_t> frame) {
    if (frame.size() < 2) {
        return false;
    }
    const std::uint16_t crc = Crc16Value(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

}  // namespace kt7604::sim
