#pragma once
// The one wait of the simulator's event loops: ppoll() on their descriptors until one is
// ready, a stop signal comes, or the loop's next deadline.

#include <poll.h>

#include <chrono>
#include <optional>
#include <span>

#include "platform/control_signals.h"
#include "sim/rtu_framer.h"
#include "sim/upload_schedule.h"
#include "sim/wire_log.h"

namespace kt7604::sim {

enum class Woken {
    Ready,    // look at the descriptors' revents (none may be set: a deadline, or EINTR)
    Stopped,  // a stop signal came on fds[signal]; said in the log
    Failed,   // poll() itself failed; said on stderr
};

Woken WaitForEvents(std::span<pollfd> fds, std::size_t signal, platform::SignalInbox& signals,
                    std::optional<SteadyClock::time_point> wake, WireLog& log);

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
