#pragma once
// Running the toolkit's event loop in a test until something holds, with a deadline.

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/event_loop.h"

namespace kt7604::testing {

// Runs `loop` until `done` holds (true), looking every millisecond, or until `deadline`
// passes (false).
inline bool RunLoopUntil(toolkit::EventLoop& loop, const std::function<bool()>& done,
                         std::chrono::milliseconds deadline = std::chrono::milliseconds(5000)) {
    using toolkit::SteadyClock;
    const SteadyClock::time_point end = SteadyClock::now() + deadline;
    std::unique_ptr<toolkit::LoopTimer> look;
    look = std::make_unique<toolkit::LoopTimer>(loop, [&] {
        if (done()) {
            loop.Quit(0);
        } else if (SteadyClock::now() >= end) {
            loop.Quit(1);
        } else {
            look->ArmAt(SteadyClock::now() + std::chrono::milliseconds(1));
        }
    });
    look->ArmAt(SteadyClock::now());
    return loop.Run() == 0;
}

}  // namespace kt7604::testing
