/*
 * Picks the next deadline of a serve loop and turns the loop's end into an exit status.
 */
#include "sim/loop_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace kt7604::sim {

std::optional<SteadyClock::time_point> Earlier(std::optional<SteadyClock::time_point> a,
                                               std::optional<SteadyClock::time_point> b) {
    // Without `a` the answer is `b`, even when that is none too; on a tie `a` is kept.
    if (!a || (b && *b < *a)) {
        return b;
    }
    return a;
}

std::optional<SteadyClock::time_point> EarliestWake(
    std::optional<SteadyClock::time_point> framing,
    std::optional<SteadyClock::time_point> firstWrite, std::span<const UploadSchedule> uploads,
    bool idle) {
    std::optional<SteadyClock::time_point> wake = Earlier(framing, firstWrite);
    // Pushes wait while the line is busy, so counting one already due would wake the loop again
    // and again for nothing.
    if (idle) {
        for (const UploadSchedule& upload : uploads) {
            wake = Earlier(wake, upload.Due());
        }
    }
    return wake;
}

int LoopStatus(const toolkit::EventLoop& loop, int code) {
    if (code == toolkit::EventLoop::kWaitFailed) {
        std::cerr << "kt7604-sim: " << loop.Error() << std::endl;
        return 1;
    }
    return code;
}

}  // namespace kt7604::sim
