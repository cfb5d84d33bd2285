/*
 * Turns posted tasks, due timers and ready handles into callbacks, one pass of Run after another.
 * A pass goes through RunPosted and FireTimers, waits on the watches that ask for something, then
 * finds each ready one again by its id. Callbacks may change the loop while it runs them, so tasks
 * are counted beforehand, armings are numbered, and slots unwatched during dispatch are only
 * marked. A LoopTimer enters itself in the loop's list and takes itself out when destroyed, so the
 * loop must outlive its timers.
 */
#include "toolkit/event_loop.h"

#include <algorithm>

namespace kt7604::toolkit {

EventLoop::WatchId EventLoop::Watch(platform::NativeHandle handle, bool read, bool write,
                                    std::function<void(const Readiness&)> ready) {
    const WatchId id = nextWatch_++;
    watches_.push_back(
        std::make_unique<WatchSlot>(WatchSlot{id, handle, read, write, std::move(ready)}));
    return id;
}

EventLoop::WatchSlot* EventLoop::FindWatch(WatchId id) {
    for (const auto& w : watches_) {
        if (w->id == id && !w->dead) {
            return w.get();
        }
    }
    return nullptr;
}

void EventLoop::SetInterest(WatchId id, bool read, bool write) {
    if (WatchSlot* w = FindWatch(id)) {
        w->read = read;
        w->write = write;
    }
}

void EventLoop::Unwatch(WatchId id) {
    if (dispatching_) {
        // Its callback may be the one running: the slot stays until the pass is over.
        if (WatchSlot* w = FindWatch(id)) {
            w->dead = true;
        }
        return;
    }
    // Outside dispatch no watch callback is running from a slot, so it can go at once; an unknown
    // id erases nothing.
    std::erase_if(watches_, [id](const auto& w) { return w->id == id; });
}

void EventLoop::Post(std::function<void()> task) {
    posted_.push_back(std::move(task));
}

void EventLoop::Quit(int code) {
    quit_ = true;
    code_ = code;
}

void EventLoop::RunPosted() {
    // Only those posted before this pass: one posted meanwhile waits for the next.
    for (std::size_t n = posted_.size(); n > 0 && !quit_; --n) {
        // Taken off the queue before it runs, since the task may post others. With two queued, n
        // starts at 2, so a third posted by the first stays for the next pass; after Quit the rest
        // stay queued.
        std::function<void()> task = std::move(posted_.front());
        posted_.pop_front();
        task();
    }
}

std::optional<SteadyClock::time_point> EventLoop::EarliestTimer() const {
    std::optional<SteadyClock::time_point> earliest;
    for (const LoopTimer* t : timers_) {
        if (t->armed_ && (!earliest || t->when_ < *earliest)) {
            earliest = t->when_;
        }
    }
    return earliest;
}

void EventLoop::FireTimers() {
    const SteadyClock::time_point now = SteadyClock::now();
    // Armings numbered above this were made by callbacks of this call. If it is 5, a timer that
    // arms itself again gets 6 and is passed over even when already due, so the loop below ends.
    const std::uint64_t before = armings_;
    // The earliest due first, one at a time: a callback may cancel or destroy the others.
    while (!quit_) {
        LoopTimer* due = nullptr;
        for (LoopTimer* t : timers_) {
            // On equal times the strict comparison keeps the timer constructed first.
            if (t->armed_ && t->arming_ <= before && t->when_ <= now &&
                (due == nullptr || t->when_ < due->when_)) {
                due = t;
            }
        }
        if (due == nullptr) {
            return;
        }
        // Disarmed before the call, so that the callback can arm the same timer again without that
        // being undone afterwards.
        due->armed_ = false;
        due->fired_();
    }
}

int EventLoop::Run() {
    while (!quit_) {
        RunPosted();
        if (quit_) {
            break;
        }
        FireTimers();
        if (quit_) {
            break;
        }
        std::optional<std::chrono::nanoseconds> timeout;
        // Tasks posted during this pass must not wait for a handle, yet the handles still get
        // their look: the wait is made with a zero timeout.
        if (!posted_.empty()) {
            timeout = std::chrono::nanoseconds(0);
        } else if (const auto next = EarliestTimer()) {
            // The timer's time may have passed since FireTimers looked, which would make the
            // difference negative.
            timeout = std::max(std::chrono::nanoseconds(0),
                               std::chrono::nanoseconds(*next - SteadyClock::now()));
        }
        items_.clear();
        waited_.clear();
        for (const auto& w : watches_) {
            // A watch asking for nothing is left out of the wait altogether, so it hears of no
            // failure either and does not keep Run going.
            if (w->read || w->write) {
                items_.push_back({w->handle, w->read, w->write});
                waited_.push_back(w->id);
            }
        }
        if (items_.empty() && !timeout) {
            break;  // nothing could ever wake it
        }
        const platform::WaitOutcome outcome = platform::WaitForReady(items_, timeout, error_);
        if (outcome == platform::WaitOutcome::Failed) {
            Quit(kWaitFailed);
            break;
        }
        if (outcome == platform::WaitOutcome::TimedOut) {
            continue;
        }
        dispatching_ = true;
        for (std::size_t i = 0; i < items_.size() && !quit_; ++i) {
            const platform::WaitItem& item = items_[i];
            WatchSlot* w = FindWatch(waited_[i]);
            if (w == nullptr) {
                continue;  // unwatched by an earlier callback of this pass
            }
            // An earlier callback of this pass may have changed the interest since the wait, so it
            // is checked again; a failure is passed on regardless.
            const Readiness r{item.readable && w->read, item.writable && w->write, item.failed};
            if (r.readable || r.writable || r.failed) {
                w->ready(r);
            }
        }
        dispatching_ = false;
        std::erase_if(watches_, [](const auto& w) { return w->dead; });
    }
    // Ready to run again.
    quit_ = false;
    // Cleared once read, so that a later Run that ends for want of anything to wait for returns 0
    // and not this code.
    const int code = code_;
    code_ = 0;
    return code;
}

LoopTimer::LoopTimer(EventLoop& loop, std::function<void()> fired)
    : loop_(loop), fired_(std::move(fired)) {
    loop_.timers_.push_back(this);
}

LoopTimer::~LoopTimer() {
    auto& timers = loop_.timers_;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void LoopTimer::ArmAt(SteadyClock::time_point when) {
    when_ = when;
    // A fresh number for each arming lets FireTimers tell this one from those made before it
    // began.
    arming_ = ++loop_.armings_;
    armed_ = true;
}

}  // namespace kt7604::toolkit
