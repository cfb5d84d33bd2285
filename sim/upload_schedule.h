#pragma once
// When the next active-upload push is due. Pure: the caller passes the time.

#include <chrono>
#include <optional>

#include "sim/rtu_framer.h"

namespace kt7604::sim {

class UploadSchedule {
public:
    // Follows the station's mode and interval: switching upload on, or changing the interval,
    // starts a fresh interval from `now`; switching it off cancels the pending push.
    void Follow(bool active, std::chrono::milliseconds interval, SteadyClock::time_point now);

    // A push went out at `now`; the next one is a full interval later.
    void Pushed(SteadyClock::time_point now);

    std::optional<SteadyClock::time_point> Due() const { return due_; }

private:
    bool active_ = false;
    std::chrono::milliseconds interval_{0};
    std::optional<SteadyClock::time_point> due_;
};

}  // namespace kt7604::sim
