#pragma once
// Standard line rates and their termios constants, and how long an exchange takes on a real
// line at such a rate.

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace kt7604::sim {

std::optional<speed_t> BaudConstant(int baud);
// The rate of a termios constant; nullopt for one not in the table.
std::optional<int> BaudOfConstant(speed_t constant);

// From the moment a request is handed to a real line (8N1) until its reply has arrived whole:
// the request's bytes on the wire, the silence by which the station knows the request ended,
// and the reply's bytes on the wire. A pseudo-terminal delivers both frames at once; a reply
// written this long after the request arrives as it would from a sensor on such a line.
std::chrono::nanoseconds ExchangeWireTime(int baud, std::size_t requestBytes,
                                          std::size_t replyBytes);

}  // namespace kt7604::sim
