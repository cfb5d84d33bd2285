#include "bridge/line_schedule.h"

#include <algorithm>
#include <cmath>

#include "toolkit/growing_pause.h"

namespace kt7604::bridge {

double LineLoad(const std::vector<std::chrono::milliseconds>& intervals,
                std::chrono::nanoseconds exchange) {
    double load = 0;
    for (const auto interval : intervals) {
        load += std::chrono::duration<double>(exchange).count() /
                std::chrono::duration<double>(interval).count();
    }
    return load;
}

double StretchFactor(double load) {
    return load > kUsableLineShare ? load / kUsableLineShare : 1.0;
}

LineSchedule::LineSchedule(std::vector<std::chrono::milliseconds> intervals,
                           std::chrono::nanoseconds exchange, std::chrono::milliseconds backoffMax,
                           SteadyClock::time_point start)
    : backoffMax_(backoffMax),
      load_(LineLoad(intervals, exchange)),
      stretch_(StretchFactor(load_)) {
    const std::size_t n = intervals.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto interval = std::chrono::milliseconds(static_cast<long long>(
            std::ceil(static_cast<double>(intervals[i].count()) * stretch_)));
        const auto offset = interval * static_cast<long long>(i) / static_cast<long long>(n);
        stations_.push_back(Slot{interval, start + offset});
    }
}

std::optional<std::size_t> LineSchedule::Next(SteadyClock::time_point now) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < stations_.size(); ++i) {
        if (stations_[i].due <= now && (!best || stations_[i].due < stations_[*best].due)) {
            best = i;
        }
    }
    return best;
}

SteadyClock::time_point LineSchedule::NextDue() const {
    SteadyClock::time_point next = SteadyClock::time_point::max();
    for (const Slot& s : stations_) {
        next = std::min(next, s.due);
    }
    return next;
}

bool LineSchedule::Answered(std::size_t i, SteadyClock::time_point now) {
    Slot& s = stations_[i];
    const bool wasOffline = s.failures > 0;
    s.failures = 0;
    if (wasOffline) {
        s.due = now + s.interval;
        return true;
    }
    // A fixed schedule: the next turn is one interval after this one was due, not after the
    // reply came, so the period does not drift by the exchange time. Turns already missed
    // are skipped and counted rather than bunched.
    Missed(i, now);
    return false;
}

void LineSchedule::Missed(std::size_t i, SteadyClock::time_point now) {
    Slot& s = stations_[i];
    s.due += s.interval;
    while (s.due <= now) {
        s.due += s.interval;
        ++s.late;
    }
}

bool LineSchedule::Failed(std::size_t i, SteadyClock::time_point now) {
    Slot& s = stations_[i];
    ++s.failures;
    s.due = now + Backoff(i, s.failures);
    return s.failures == 1;
}

std::chrono::milliseconds LineSchedule::Backoff(std::size_t i, int failures) const {
    const auto interval = stations_[i].interval;
    // Two intervals after the first failure, then doubling: 2, 4, 8, ... intervals. No jitter:
    // the line's own schedule spreads its stations.
    return toolkit::NominalPause({interval * 2, std::max(backoffMax_, interval)}, failures);
}

}  // namespace kt7604::bridge
