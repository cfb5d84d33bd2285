#pragma once
// What a line client needs of the event loop it runs on, and nothing more: a one-shot timer at
// a point of the steady clock, and a way to run a step from the loop rather than from inside
// the call that asked for it. Qt's loop (qt_line_client.h) and the toolkit's
// (loop_line_client.h) each give it.

#include <functional>
#include <memory>

#include "transport/line_client.h"

namespace kt7604::transport {

class ClientTimer {
public:
    virtual ~ClientTimer() = default;
    // Fires once at `when` (on the loop's next pass if it has passed); replaces any earlier
    // arming.
    virtual void ArmAt(SteadyClock::time_point when) = 0;
    virtual void Cancel() = 0;
};

class ClientLoop {
public:
    virtual ~ClientLoop() = default;
    virtual std::unique_ptr<ClientTimer> MakeTimer(std::function<void()> fired) = 0;
    // Runs `step` from the loop, after the caller has returned.
    virtual void Post(std::function<void()> step) = 0;
};

}  // namespace kt7604::transport
