#pragma once
// The one time stamp of the tool: ISO 8601 local time with milliseconds and the local offset,
// 2026-12-31T09:15:02.123+01:00. Records, JSON and CSV output, the parameter files and the
// logs all write it; the simulator's wire log writes its time of day alone.

#include <chrono>
#include <string>

namespace kt7604::toolkit {

// The moment t, its milliseconds truncated.
std::string FormatTimeStamp(std::chrono::system_clock::time_point t);

// The time of day of the same stamp: 09:15:02.123.
std::string FormatClockTime(std::chrono::system_clock::time_point t);

}  // namespace kt7604::toolkit
