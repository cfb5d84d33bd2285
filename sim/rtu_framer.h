#pragma once
// Cuts the received byte stream into RTU frames: a frame ends after 3.5 characters of silence,
// or at once when it is an 8-byte request of a known function with a valid check code.
// Pure: the caller passes the time at which bytes arrived and asks when the silence ends.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/frame.h"

namespace kt7604::sim {

using SteadyClock = std::chrono::steady_clock;

// 3.5 characters of 11 bits at the baud rate; a fixed 1.75 ms above 19200 baud.
std::chrono::nanoseconds InterFrameSilence(int baud);

class RtuFramer {
public:
    // An RTU frame never exceeds this; longer bursts are noise and are dropped whole.
    static constexpr std::size_t kMaxFrame = 256;

    explicit RtuFramer(std::chrono::nanoseconds silence) : silence_(silence) {}

    // Takes bytes that arrived at `now`. Returns the frames they complete, in order: a frame
    // closed by silence before them, and each known-length request among them.
    std::vector<Frame> Feed(std::span<const std::uint8_t> bytes, SteadyClock::time_point now);

    // The frame closed by the silence, once `now` has reached Deadline().
    std::optional<Frame> Expire(SteadyClock::time_point now);

    // When the bytes held so far become a frame by silence; nothing while none are held.
    std::optional<SteadyClock::time_point> Deadline() const;

    // A frame has started and is not complete yet.
    bool Receiving() const { return !pending_.empty() || overflow_; }

private:
    std::optional<Frame> Close();

    std::chrono::nanoseconds silence_;
    Frame pending_;
    bool overflow_ = false;
    SteadyClock::time_point lastByte_{};
};

}  // namespace kt7604::sim
