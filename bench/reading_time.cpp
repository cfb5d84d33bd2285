/*
 * Splits the text into ten fields with one sscanf and shifts the result to UTC; fewer fields give
 * nothing.
 */
#include "bench/reading_time.h"

#include <cstdio>
#include <ctime>

namespace kt7604::bench {

std::optional<std::chrono::system_clock::time_point> ParseReadingTime(const std::string& t) {
    std::tm tm{};
    int ms = 0;
    char sign = '+';
    int oh = 0;
    int om = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%2d:%2d", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms, &sign, &oh, &om) != 10) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // For 09:15:02+01:00 this is 3600, taken off below to give 08:15:02 UTC.
    const long offset = (oh * 3600L + om * 60L) * (sign == '-' ? -1 : 1);
    return std::chrono::system_clock::from_time_t(timegm(&tm) - offset) +
           std::chrono::milliseconds(ms);
}

}  // namespace kt7604::bench
