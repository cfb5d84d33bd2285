#pragma once
// The fixed schedule of `poll`: tick k is due at start + k x interval, whenever the replies
// come, so the schedule never drifts. A tick that falls due while the previous exchange is
// still running is late: it goes at once when the line is free and is counted; the ticks that
// fell due behind it are counted late too but not sent, so late ticks never bunch.

#include <chrono>
#include <cstdint>

namespace kt7604::commands {

class PollSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // Tick 0 is due at `start`. An interval of 0 sends back to back and is never late.
    PollSchedule(Clock::time_point start, std::chrono::nanoseconds interval);

    // When the next request is due, given that the previous exchange ended at `now`; counts
    // the late ticks. The first call returns the start.
    Clock::time_point Next(Clock::time_point now);

    std::uint64_t late() const { return late_; }

private:
    Clock::time_point start_;
    std::chrono::nanoseconds interval_;
    std::int64_t tick_ = -1;
    std::uint64_t late_ = 0;
};

}  // namespace kt7604::commands
