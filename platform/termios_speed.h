#pragma once
// The termios speed codes of the line rates that have one (B300 to B921600), both ways. POSIX
// only: the serial device sets a rate by its code, and a rate without one as a number
// (serial_custom_rate.h); the simulator's line reads back the rate its far end set.

#include <termios.h>

#include <optional>

namespace kt7604::platform {

// The speed code of `baud`; nullopt for a rate that has none (110, 14400, 56000...).
std::optional<speed_t> TermiosSpeed(int baud);
// The rate of a speed code; nullopt for B0, the code of a rate set as a number, and any other
// code not in the table.
std::optional<int> BaudOfTermiosSpeed(speed_t speed);

}  // namespace kt7604::platform
