/*
 * Turns one fixed UTC moment, kMorning, into text under chosen time zones and compares the result
 * letter by letter, as a full stamp with its offset and as the time of day alone. A test first
 * builds a TimeZone from a POSIX zone string and formats while that object is in scope, so the
 * machine's own zone plays no part. The table covers offsets on both sides of UTC, and the single
 * tests cover milliseconds and daylight saving time.
 */
#include "toolkit/time_stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/time_zone.h"

namespace kt7604::toolkit {
namespace {

using namespace std::chrono;
using Clock = system_clock;

// 2026-12-31 09:15:02.123 UTC
const Clock::time_point kMorning =
    sys_days{year{2026} / December / 31} + hours{9} + minutes{15} + seconds{2} + milliseconds{123};

using testing::TimeZone;

struct TimeCase {
    const char* name;
    const char* tz;  // POSIX form: the sign is reversed, "X-5:30" is UTC+05:30
    const char* stamp;
    const char* clock;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeStampTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeStampTest, IsLocalTimeWithMillisecondsAndOffsetAndItsTimeOfDay) {
    TimeZone zone(GetParam().tz);
    EXPECT_EQ(FormatTimeStamp(kMorning), GetParam().stamp);
    EXPECT_EQ(FormatClockTime(kMorning), GetParam().clock);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, TimeStampTest,
    ::testing::Values(
        TimeCase{"Utc", "UTC0", "2026-12-31T09:15:02.123+00:00", "09:15:02.123"},
        TimeCase{"HalfHourEast", "IST-5:30", "2026-12-31T14:45:02.123+05:30", "14:45:02.123"},
        TimeCase{"West", "BRT3", "2026-12-31T06:15:02.123-03:00", "06:15:02.123"},
        TimeCase{"HalfHourWest", "NST3:30", "2026-12-31T05:45:02.123-03:30", "05:45:02.123"},
        TimeCase{"EastIntoNextYear", "XYZ-15", "2027-01-01T00:15:02.123+15:00", "00:15:02.123"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStamp, MillisecondsAreTruncatedAndPadded) {
    TimeZone zone("UTC0");
    // 123 less 120 leaves 3 ms, and the added 999 µs makes 3.999 ms. Rounding would print .004 and
    // missing padding .3; the expected text is .003.
    EXPECT_EQ(FormatTimeStamp(kMorning - milliseconds{120} + microseconds{999}),
              "2026-12-31T09:15:02.003+00:00");
    EXPECT_EQ(FormatClockTime(kMorning - milliseconds{123}), "09:15:02.000");
}

TEST(TimeStamp, DaylightSavingTimeGivesTheOffsetInForceAtThatMoment) {
    // Central Europe: +01:00 in winter, +02:00 from the last Sunday of March.
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 10:00 UTC in July is 12:00 at +02:00.
    const Clock::time_point summer = sys_days{year{2026} / July / 1} + hours{10};
    EXPECT_EQ(FormatTimeStamp(summer), "2026-07-01T12:00:00.000+02:00");
    // Same zone, winter moment: 09:15 UTC becomes 10:15. The offset has to come from the moment
    // formatted, not from the day the test runs.
    EXPECT_EQ(FormatTimeStamp(kMorning), "2026-12-31T10:15:02.123+01:00");
}

}  // namespace
}  // namespace kt7604::toolkit
