/*
 * Builds the full stamp in FormatTimeStamp and cuts the time of day out of it by position, so that
 * both forms agree for the same moment.
 */
#include "toolkit/time_stamp.h"

#include <cstdio>
#include <cstdlib>

#include "platform/local_time.h"

namespace kt7604::toolkit {
namespace {

using Clock = std::chrono::system_clock;

// Where the time of day lies in the stamp: after "YYYY-MM-DDT", "hh:mm:ss.mmm".
constexpr std::size_t kClockFrom = 11;
constexpr std::size_t kClockLength = 12;

}  // namespace

std::string FormatTimeStamp(Clock::time_point t) {
    // floor rounds towards the past even before 1970, which keeps millis within 0 to 999: a time
    // of -1 ms becomes second -1 and 999 ms.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(t);
    const auto whole = std::chrono::floor<std::chrono::seconds>(ms);
    const auto millis = static_cast<int>((ms - whole).count());
    const platform::LocalTime local = platform::ToLocalTime(Clock::to_time_t(whole));
    // The sign is printed apart from the magnitude: -12600 seconds gives 210 minutes, written as
    // -03:30.
    const long offsetMinutes = std::labs(local.offsetSeconds) / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.year,
                  local.month, local.day, local.hour, local.minute, local.second, millis,
                  local.offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

std::string FormatClockTime(Clock::time_point t) {
    return FormatTimeStamp(t).substr(kClockFrom, kClockLength);
}

}  // namespace kt7604::toolkit
