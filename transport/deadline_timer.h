#pragma once
// A one-shot timer on Qt's event loop that fires at a point of the steady clock, to the
// microsecond: a Linux timerfd watched by a QSocketNotifier, on Windows a high-resolution
// waitable timer watched by a QWinEventNotifier. QTimer counts whole milliseconds, too coarse
// for the 4 ms silence between frames at 9600 baud.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "transport/line_client.h"

namespace kt7604::transport {

class DeadlineTimer {
public:
    explicit DeadlineTimer(std::function<void()> fired);
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // Fires once at `when` (at once, from the event loop, if it has passed); replaces any
    // earlier arming.
    void ArmAt(SteadyClock::time_point when);
    void Cancel();
    bool Armed() const { return armed_; }

private:
    void OnReadable();

    std::intptr_t handle_ = -1;  // the timerfd, or the waitable timer's HANDLE
    bool armed_ = false;
    std::unique_ptr<QObject> notifier_;
    std::function<void()> fired_;
};

}  // namespace kt7604::transport
