#pragma once
// Standard line rates and their termios constants.

#include <termios.h>

#include <optional>

namespace kt7604::sim {

std::optional<speed_t> BaudConstant(int baud);

}  // namespace kt7604::sim
