#pragma once
// The time a reading carries in the bridge's state messages (2026-12-31T09:15:02.123+01:00),
// read back for the benchmarks that time what arrives.

#include <chrono>
#include <optional>
#include <string>

namespace kt7604::bench {

std::optional<std::chrono::system_clock::time_point> ParseReadingTime(const std::string& text);

}  // namespace kt7604::bench
