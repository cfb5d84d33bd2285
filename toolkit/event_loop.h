#pragma once
// A small event loop on one thread: handles watched for reading or writing, one-shot timers
// at points of the steady clock (to the nanosecond the system's wait keeps), and tasks posted
// to run on the loop's next pass. Each pass runs the tasks posted before it, then the timers
// that are due, then waits (platform/readiness_wait.h) until a watched handle is ready or the
// next timer is due, and calls the ready handles' callbacks. Callbacks may watch, unwatch,
// arm, cancel and post freely; a timer armed or a task posted during a pass runs in a later
// one, so nothing can keep the loop from looking at its handles.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/native_handle.h"
#include "platform/readiness_wait.h"

namespace kt7604::toolkit {

using SteadyClock = std::chrono::steady_clock;

struct Readiness {
    bool readable = false;
    bool writable = false;
    bool failed = false;  // hung up or in error: reported whatever was asked
};

class LoopTimer;

class EventLoop {
public:
    using WatchId = std::uint64_t;
    // What Run returns when the wait itself failed (Error() says why).
    static constexpr int kWaitFailed = -1;

    EventLoop() = default;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Calls `ready` from the loop while `handle` is ready as asked, or failed.
    WatchId Watch(platform::NativeHandle handle, bool read, bool write,
                  std::function<void(const Readiness&)> ready);
    // What a watch asks for from now on; asking for nothing leaves it quiet until asked again.
    void SetInterest(WatchId id, bool read, bool write);
    // The callback is not called again, not even later in the pass that is running.
    void Unwatch(WatchId id);

    // Runs `task` from the loop, before it next waits.
    void Post(std::function<void()> task);

    // Runs passes until Quit; returns its code. Also returns (with 0) when nothing is left
    // that could wake it: no watch, no armed timer, no task.
    int Run();
    // Ends Run once the callback that calls it returns; called before Run, Run returns at
    // once.
    void Quit(int code = 0);
    const std::string& Error() const { return error_; }

private:
    friend class LoopTimer;

    struct WatchSlot {
        WatchId id;
        platform::NativeHandle handle;
        bool read;
        bool write;
        std::function<void(const Readiness&)> ready;
        bool dead = false;  // unwatched while a pass dispatches; erased after it
    };

    WatchSlot* FindWatch(WatchId id);
    void RunPosted();
    void FireTimers();
    std::optional<SteadyClock::time_point> EarliestTimer() const;

    // Each slot where it was made, so that a callback running from one can add others.
    std::vector<std::unique_ptr<WatchSlot>> watches_;
    std::vector<LoopTimer*> timers_;
    std::deque<std::function<void()>> posted_;
    std::vector<platform::WaitItem> items_;  // the last wait's, kept for its memory
    std::vector<WatchId> waited_;
    WatchId nextWatch_ = 1;
    std::uint64_t armings_ = 0;
    bool dispatching_ = false;
    bool quit_ = false;
    int code_ = 0;
    std::string error_;
};

// A one-shot timer of a loop, armed again and again.
class LoopTimer {
public:
    LoopTimer(EventLoop& loop, std::function<void()> fired);
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    // Fires once at `when` (on the loop's next pass if it has passed); replaces any earlier
    // arming.
    void ArmAt(SteadyClock::time_point when);
    void Cancel() { armed_ = false; }
    bool Armed() const { return armed_; }
    SteadyClock::time_point When() const { return when_; }

private:
    friend class EventLoop;

    EventLoop& loop_;
    std::function<void()> fired_;
    SteadyClock::time_point when_{};
    std::uint64_t arming_ = 0;
    bool armed_ = false;
};

}  // namespace kt7604::toolkit
