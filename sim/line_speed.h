#pragma once
// The standard line rates, and how long an exchange takes on a real line at such a rate.

#include <chrono>
#include <cstddef>
#include <optional>

namespace kt7604::sim {

// 300 to 921600 baud, the rates a serial device and a pseudo-terminal take.
bool IsStandardRate(int baud);

// From the moment a request is handed to a real line (8N1) until its reply has arrived whole:
// the request's bytes on the wire, the silence by which the station knows the request ended,
// and the reply's bytes on the wire. A pseudo-terminal delivers both frames at once; a reply
// written this long after the request arrives as it would from a sensor on such a line.
std::chrono::nanoseconds ExchangeWireTime(int baud, std::size_t requestBytes,
                                          std::size_t replyBytes);

}  // namespace kt7604::sim
