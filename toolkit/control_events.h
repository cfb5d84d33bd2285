#pragma once
// Stop and reload signals as events on the toolkit's event loop: the platform's inbox
// (platform/control_signals.h) watched by the loop, each signal handed to the callback from
// the loop, never from inside a signal handler.

#include <functional>
#include <span>

#include "platform/control_signals.h"
#include "toolkit/event_loop.h"

namespace kt7604::toolkit {

// A hang-up asks for a reload; the others for a stop.
inline bool AsksForReload(platform::ControlSignal signal) {
    return signal == platform::ControlSignal::Hangup;
}

class ControlEvents {
public:
    // Takes `watched` from now on (see SignalInbox) and calls `came` for each.
    ControlEvents(EventLoop& loop, std::span<const platform::ControlSignal> watched,
                  std::function<void(platform::ControlSignal)> came);
    ~ControlEvents();
    ControlEvents(const ControlEvents&) = delete;
    ControlEvents& operator=(const ControlEvents&) = delete;

    bool ok() const { return inbox_.ok(); }
    const std::string& Error() const { return inbox_.Error(); }

private:
    EventLoop& loop_;
    platform::SignalInbox inbox_;
    std::function<void(platform::ControlSignal)> came_;
    EventLoop::WatchId watch_ = 0;
};

}  // namespace kt7604::toolkit
