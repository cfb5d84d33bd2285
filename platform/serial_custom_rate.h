#pragma once
// A line rate that termios has no speed code for (14400, 56000, 128000...), set on an open
// terminal device the way Linux allows it: the rate as a number. Used by the POSIX side of
// the serial device only.

namespace kt7604::platform {

// After tcsetattr: sets `baud` as the device's rate both ways; false when the device refuses.
bool SetRateAsNumber(int fd, int baud);

}  // namespace kt7604::platform
