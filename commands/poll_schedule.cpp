#include "commands/poll_schedule.h"

namespace kt7604::commands {

PollSchedule::PollSchedule(Clock::time_point start, std::chrono::nanoseconds interval)
    : start_(start), interval_(interval) {}

PollSchedule::Clock::time_point PollSchedule::Next(Clock::time_point now) {
    ++tick_;
    if (interval_.count() <= 0) {
        return tick_ == 0 ? start_ : now;
    }
    const Clock::time_point due = start_ + interval_ * tick_;
    if (due >= now) {
        return due;
    }
    // Every tick due by now is late; only the last of them goes, at once.
    const std::int64_t lastDue = (now - start_) / interval_;
    late_ += static_cast<std::uint64_t>(lastDue - tick_ + 1);
    tick_ = lastDue;
    return now;
}

}  // namespace kt7604::commands
