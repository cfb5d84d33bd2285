/*
 * Keeps one deadline for the next push; Follow can be called over and over, since an unchanged
 * mode and interval leave the deadline where it is.
 */
#include "sim/upload_schedule.h"

namespace kt7604::sim {

void UploadSchedule::Follow(bool active, std::chrono::milliseconds interval,
                            SteadyClock::time_point now) {
    if (!active) {
        active_ = false;
        due_.reset();
        return;
    }
    if (!active_ || interval != interval_) {
        active_ = true;
        interval_ = interval;
        due_ = now + interval;
    }
}

void UploadSchedule::Pushed(SteadyClock::time_point now) {
    if (active_) {
        due_ = now + interval_;
    }
}

}  // namespace kt7604::sim
