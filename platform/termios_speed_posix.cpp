/*
 * Translates between line rates and termios speed codes by searching one table in either
 * direction, so the two lookups cannot disagree.
 */
#include "platform/termios_speed.h"

#include <array>
#include <utility>

namespace kt7604::platform {
namespace {

// Keep the count equal to the rows: a larger one would add zero pairs, and a rate of 0 would then
// be found.
constexpr std::array<std::pair<int, speed_t>, 15> kSpeeds{{
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
}};

}  // namespace

std::optional<speed_t> TermiosSpeed(int baud) {
    for (const auto& [rate, speed] : kSpeeds) {
        if (rate == baud) {
            return speed;
        }
    }
    return std::nullopt;
}

std::optional<int> BaudOfTermiosSpeed(speed_t speed) {
    for (const auto& [rate, code] : kSpeeds) {
        if (code == speed) {
            return rate;
        }
    }
    return std::nullopt;
}

}  // namespace kt7604::platform
