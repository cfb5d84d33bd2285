#pragma once
// What the simulator's serve loops share about their event loop: the next wake of the loop
// and how a loop's end becomes the program's status.

#include <chrono>
#include <optional>
#include <span>

#include "sim/rtu_framer.h"
#include "sim/upload_schedule.h"
#include "sim/wire_log.h"
#include "toolkit/event_loop.h"

namespace kt7604::sim {

// What a serve loop returns for the loop's own end: its code, or 1 (said on stderr) when
// the loop's wait itself failed.
int LoopStatus(const toolkit::EventLoop& loop, int code);

// The earlier of two deadlines, either of which may be none.
std::optional<SteadyClock::time_point> Earlier(std::optional<SteadyClock::time_point> a,
                                               std::optional<SteadyClock::time_point> b);

// The loop's next deadline: the earliest of `framing` (a request being received), the first
// queued write, and, while the line is idle, the stations' next pushes.
std::optional<SteadyClock::time_point> EarliestWake(
    std::optional<SteadyClock::time_point> framing,
    std::optional<SteadyClock::time_point> firstWrite, std::span<const UploadSchedule> uploads,
    bool idle);

}  // namespace kt7604::sim
