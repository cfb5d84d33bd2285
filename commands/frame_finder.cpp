/*
 * Walks the held bytes with one cursor, testing a candidate's station, function, byte count and
 * check code in that order. A mismatch moves the cursor one byte on, a match moves it past the
 * whole frame, and a candidate that is still incomplete stops the walk. What lies before the
 * cursor is then dropped, so the tail waits in held_ and a frame may arrive split over several
 * Feed calls.
 */
#include "commands/frame_finder.h"

#include "modbus/check_code.h"
#include "modbus/frame_length.h"
#include "modbus/functions.h"
#include "sensor/registers.h"

namespace kt7604::commands {

namespace {

constexpr std::size_t kHeader = 3;  // station, function, byte count
constexpr std::uint8_t kMaxByteCount = 2 * sensor::kMaxQueryCount;

bool PlausibleStation(std::uint8_t b) {
    return b >= sensor::kMinStation && b <= sensor::kMaxStation;
}

bool PlausibleCount(std::uint8_t n) {
    return n >= 2 && n <= kMaxByteCount && n % 2 == 0;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> FrameFinder::Feed(std::span<const std::uint8_t> bytes) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    std::vector<std::vector<std::uint8_t>> found;
    std::size_t at = 0;
    auto skip = [&] {
        ++at;
        ++skipped_;
    };
    while (at < held_.size()) {
        const std::size_t left = held_.size() - at;
        if (!PlausibleStation(held_[at])) {
            skip();
            continue;
        }
        // The last byte held may be the station of a frame still arriving, so it is kept and not
        // counted as skipped.
        if (left < 2) {
            break;
        }
        if (held_[at + 1] != kReadHoldingRegisters) {
            skip();
            continue;
        }
        if (left < kHeader) {
            break;
        }
        const std::uint8_t count = held_[at + 2];
        if (!PlausibleCount(count)) {
            skip();
            continue;
        }
        const std::size_t length = FrameLengthOf(std::span(held_).subspan(at, kHeader),
                                                 FrameDirection::Reply, sensor::kFrames)
                                       .bytes;
        // Byte count 10 makes a frame of 3 + 10 + 2 = 15 bytes; with 14 held, the candidate stays
        // and is tested again on the next Feed.
        if (left < length) {
            break;
        }
        const std::span<const std::uint8_t> frame(held_.data() + at, length);
        if (!CheckCodeMatches(frame)) {
            if (!inCorrupt_) {
                ++corrupt_;
                inCorrupt_ = true;
            }
            skip();
            continue;
        }
        found.emplace_back(frame.begin(), frame.end());
        ++frames_;
        inCorrupt_ = false;
        at += length;
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at));
    return found;
}

}  // namespace kt7604::commands
