#pragma once
// Which station of one line to ask next, and when. One request is in flight per line (RS-485
// is half duplex), so the schedule orders the stations by when each is due and hands out the
// one due first: every station gets its interval, none waits behind another's for long.
//
// When the intervals ask more of the line than it can carry (wire time per exchange at the
// line's baud rate, summed over the stations, against their intervals), every interval is
// stretched by the same factor, so all stations slow down alike and none starves.
//
// A station that does not answer (after the transport's retries) is offline: it is asked
// again after a pause that doubles with each failure, up to a limit, so a dead sensor costs the
// line little and the others keep their rate; its first answer brings it back to its interval.
//
// Pure: the caller passes the time.

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace kt7604::bridge {

using SteadyClock = std::chrono::steady_clock;

// The share of the line's time the schedule plans to use at most; the rest absorbs the
// station's turn-around and the host's scheduling.
inline constexpr double kUsableLineShare = 0.9;

// How much of the line the intervals ask for: sum of exchange / interval (1.0 = all of it).
double LineLoad(const std::vector<std::chrono::milliseconds>& intervals,
                std::chrono::nanoseconds exchange);

// The factor every interval is multiplied by so the load fits the usable share; 1 when it fits.
double StretchFactor(double load);

class LineSchedule {
public:
    struct Station {
        std::chrono::milliseconds interval;  // as configured
    };

    // Stations start staggered over the first interval, so the line is not asked for all of
    // them at once.
    LineSchedule(std::vector<std::chrono::milliseconds> intervals,
                 std::chrono::nanoseconds exchange, std::chrono::milliseconds backoffMax,
                 SteadyClock::time_point start);

    double load() const { return load_; }
    double stretch() const { return stretch_; }
    std::chrono::milliseconds Interval(std::size_t i) const { return stations_[i].interval; }

    // The station to ask now: the one whose turn came first among those due; nothing when none
    // is due yet.
    std::optional<std::size_t> Next(SteadyClock::time_point now) const;

    // When the next station becomes due.
    SteadyClock::time_point NextDue() const;

    // The station answered at `now`. True when it was offline until then.
    bool Answered(std::size_t i, SteadyClock::time_point now);

    // The station did not answer at `now`. True when this makes it go offline.
    bool Failed(std::size_t i, SteadyClock::time_point now);

    // The station did not answer at `now`, but too few times in a row to count: it keeps its
    // turns as if it had answered.
    void Missed(std::size_t i, SteadyClock::time_point now);

    bool Online(std::size_t i) const { return stations_[i].failures == 0; }
    // Turns a station was asked later than a whole interval after it was due.
    std::size_t Late(std::size_t i) const { return stations_[i].late; }
    SteadyClock::time_point Due(std::size_t i) const { return stations_[i].due; }

    // The pause before the next attempt after `failures` failures in a row.
    std::chrono::milliseconds Backoff(std::size_t i, int failures) const;

private:
    struct Slot {
        std::chrono::milliseconds interval;
        SteadyClock::time_point due;
        int failures = 0;
        std::size_t late = 0;
    };

    std::vector<Slot> stations_;
    std::chrono::milliseconds backoffMax_;
    double load_ = 0;
    double stretch_ = 1;
};

}  // namespace kt7604::bridge
