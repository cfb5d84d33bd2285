#pragma once
// The termios constants of the standard line rates (sim/line_speed.h).

#include <termios.h>

#include <optional>

namespace kt7604::sim {

std::optional<speed_t> BaudConstant(int baud);
// The rate of a termios constant; nullopt for one not in the table.
std::optional<int> BaudOfConstant(speed_t constant);

}  // namespace kt7604::sim
