/*
 * Checks when the next unasked upload falls due. Follow is given the current mode and interval
 * repeatedly, Pushed records a sent frame, and Due gives the next moment or nothing in query mode.
 * Times are passed in, so nothing sleeps.
 */
#include "sim/upload_schedule.h"

#include <gtest/gtest.h>

namespace kt7604::sim {
namespace {

using std::chrono::milliseconds;

// An hour past the clock's epoch, so a time point left at its default cannot pass for t0.
const SteadyClock::time_point t0 = SteadyClock::time_point{} + std::chrono::hours(1);

TEST(UploadSchedule, FollowsModeAndInterval) {
    UploadSchedule s;
    s.Follow(false, milliseconds(1000), t0);
    EXPECT_FALSE(s.Due().has_value()) << "query mode pushes nothing";

    s.Follow(true, milliseconds(1000), t0);
    EXPECT_EQ(s.Due(), t0 + milliseconds(1000)) << "the first push is one interval away";

    s.Follow(true, milliseconds(1000), t0 + milliseconds(700));
    EXPECT_EQ(s.Due(), t0 + milliseconds(1000)) << "following the same settings moves nothing";

    // The push is 3 ms late, and the next counts from it: 1003 + 1000 = 2003.
    s.Pushed(t0 + milliseconds(1003));
    EXPECT_EQ(s.Due(), t0 + milliseconds(2003)) << "the next push is an interval after this one";

    s.Follow(true, milliseconds(100), t0 + milliseconds(1500));
    EXPECT_EQ(s.Due(), t0 + milliseconds(1600)) << "a new interval counts from the change";

    s.Follow(false, milliseconds(100), t0 + milliseconds(1550));
    EXPECT_FALSE(s.Due().has_value()) << "back to query mode cancels the pending push";
    // A push reported after switching off must not start the schedule again.
    s.Pushed(t0 + milliseconds(1560));
    EXPECT_FALSE(s.Due().has_value());

    s.Follow(true, milliseconds(100), t0 + milliseconds(5000));
    EXPECT_EQ(s.Due(), t0 + milliseconds(5100)) << "switching on again starts a fresh interval";
}

}  // namespace
}  // namespace kt7604::sim
