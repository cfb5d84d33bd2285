/*
 * Splits a timed byte stream into Modbus RTU frames, by the silence between bytes or, when a
 * request's length can be told, by that length and its check code. Feed first lets Expire close
 * what an earlier silence ended, then gathers the new bytes in pending_. Expire works from the
 * time of the last byte, so the caller must also call it when no more bytes come.
 */
#include "sim/rtu_framer.h"

#include "modbus/frame_length.h"
#include "sensor/registers.h"

namespace kt7604::sim {

std::chrono::nanoseconds InterFrameSilence(int baud) {
    if (baud > 19200) {
        return std::chrono::microseconds(1750);
    }
    constexpr long long kBitsTimesTen = 35 * 11;  // 3.5 characters of 11 bits, times 10
    // At 9600 baud this gives 385 * 10^9 / 96000 = 4010416 ns, about 4.01 ms. The rate divides
    // here, so it must be above zero.
    return std::chrono::nanoseconds(kBitsTimesTen * 1'000'000'000LL / (10LL * baud));
}

std::vector<Frame> RtuFramer::Feed(std::span<const std::uint8_t> bytes,
                                   SteadyClock::time_point now) {
    std::vector<Frame> frames;
    if (bytes.empty()) {
        return frames;
    }
    if (std::optional<Frame> closed = Expire(now)) {
        frames.push_back(std::move(*closed));
    }
    for (std::uint8_t byte : bytes) {
        if (pending_.size() == kMaxFrame) {
            overflow_ = true;
            pending_.clear();
        }
        // The rest of an oversized burst is skipped, yet lastByte_ still moves on below, so only a
        // real silence lets Close reset overflow_.
        if (overflow_) {
            continue;
        }
        pending_.push_back(byte);
        const FrameLength length =
            FrameLengthOf(pending_, FrameDirection::Request, sensor::kFrames);
        if (length.Known() && pending_.size() == length.bytes && CheckCodeMatches(pending_)) {
            frames.push_back(std::move(pending_));
            // A moved-from vector has no promised content, so it is emptied before the next byte.
            pending_.clear();
        }
    }
    lastByte_ = now;
    return frames;
}

std::optional<Frame> RtuFramer::Expire(SteadyClock::time_point now) {
    const std::optional<SteadyClock::time_point> deadline = Deadline();
    if (!deadline || now < *deadline) {
        return std::nullopt;
    }
    return Close();
}

std::optional<SteadyClock::time_point> RtuFramer::Deadline() const {
    if (!Receiving()) {
        return std::nullopt;
    }
    return lastByte_ + silence_;
}

std::optional<Frame> RtuFramer::Close() {
    const bool dropped = overflow_;
    overflow_ = false;
    Frame frame = std::move(pending_);
    pending_.clear();
    if (dropped) {
        return std::nullopt;
    }
    return frame;
}

}  // namespace kt7604::sim
