#pragma once
// A parameter command as it comes from the broker (Home Assistant's number and select
// entities), judged before anything reaches the line: the row must be writable for the
// station, the payload one plain decimal number in the row's form (no more decimals than the
// row holds: a fraction beyond them is refused, never rounded), within the row's range, and a
// value a register carries.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/bridge_config.h"
#include "sensor/reading.h"

namespace kt7604::bridge {

// The register value a command sends to `row` of `station`, or why it is refused, in words
// for the command's result.
std::variant<std::uint16_t, std::string> CheckParameterCommand(const StationConfig& station,
                                                               int row, std::string_view payload);

// What became of one command: its result message.
struct CommandResult {
    int row = 0;
    bool ok = false;
    std::string asked;                    // the payload as it came
    std::optional<std::string> readBack;  // the row as read back, in the window's form
    std::string reason;                   // why not, when not ok
    sensor::Clock::time_point time;       // when the outcome was known
};

// {"ok":…,"asked":"…","read_back":"…"|null,"reason":"…","time":"…"}; reason only when not ok.
std::string CommandResultPayload(const CommandResult& result);

// The longest payload a result repeats; a longer one is cut there and marked.
inline constexpr std::size_t kMaxAskedEcho = 64;

}  // namespace kt7604::bridge
