/*
 * Translates between line rates and termios constants by scanning one shared table in either
 * direction, since a constant's value need not equal its rate.
 */
#include "sim/baud_constant.h"

#include <array>
#include <utility>

namespace kt7604::sim {
namespace {

// The array's count must match its rows: a larger one would leave zero pairs, and a lookup of rate
// 0 would then succeed.
constexpr std::array<std::pair<int, speed_t>, 15> kConstants{{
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

std::optional<speed_t> BaudConstant(int baud) {
    for (const auto& [rate, constant] : kConstants) {
        if (rate == baud) {
            return constant;
        }
    }
    return std::nullopt;
}

std::optional<int> BaudOfConstant(speed_t constant) {
    for (const auto& [rate, c] : kConstants) {
        if (c == constant) {
            return rate;
        }
    }
    return std::nullopt;
}

}  // namespace kt7604::sim
