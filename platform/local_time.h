#pragma once
// A moment as the local clock on the wall shows it, with the offset from UTC in force then.
// The time zone rules come from the system (TZ and the zone files on POSIX, the user's zone
// setting on Windows).

#include <ctime>

namespace kt7604::platform {

struct LocalTime {
    int year = 1970;  // full year
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    long offsetSeconds = 0;  // local time minus UTC
};

LocalTime ToLocalTime(std::time_t seconds);

}  // namespace kt7604::platform
