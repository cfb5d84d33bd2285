/*
 * Checks a baud rate against a fixed table and works out how long a request and its reply occupy
 * the line.
 */
#include "sim/line_speed.h"

#include <algorithm>
#include <array>

#include "transport/line_timing.h"

namespace kt7604::sim {

namespace {

constexpr std::array<int, 15> kRates{300,   600,    1200,   2400,   4800,   9600,   19200, 38400,
                                     57600, 115200, 230400, 460800, 500000, 576000, 921600};

}  // namespace

bool IsStandardRate(int baud) {
    return std::find(kRates.begin(), kRates.end(), baud) != kRates.end();
}

std::chrono::nanoseconds ExchangeWireTime(int baud, std::size_t requestBytes,
                                          std::size_t replyBytes) {
    // An 8-byte request and a 7-byte reply count as 15 bytes plus one gap, the silence after the
    // request.
    return transport::WireTime(requestBytes + replyBytes, baud) + transport::FrameGap(baud);
}

}  // namespace kt7604::sim
