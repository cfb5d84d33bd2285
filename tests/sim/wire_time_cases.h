#pragma once
// How long a read of five registers takes on a real 8N1 line, worked out by hand for each
// rate: the 8-byte request and the 15-byte reply at 10 bits a byte, and the silence of 3.5
// characters of 11 bits after the request (38.5 bit times; a fixed 1750 us above 19200 baud).

#include <chrono>
#include <ostream>

namespace kt7604::sim {

struct WireTimeCase {
    const char* name;
    int baud;
    std::chrono::microseconds exchange;  // rounded down to the microsecond
};

inline void PrintTo(const WireTimeCase& c, std::ostream* os) {
    *os << c.name;
}

inline constexpr WireTimeCase kWireTimeCases[] = {
    {"Baud1200", 1200, std::chrono::microseconds(223'750)},    // 268.5 bits / 1200
    {"Baud4800", 4800, std::chrono::microseconds(55'937)},     // 268.5 bits / 4800
    {"Baud9600", 9600, std::chrono::microseconds(27'968)},     // 268.5 bits / 9600
    {"Baud19200", 19200, std::chrono::microseconds(13'984)},   // 268.5 bits / 19200
    {"Baud38400", 38400, std::chrono::microseconds(7'739)},    // 230 bits / 38400 + 1750
    {"Baud115200", 115200, std::chrono::microseconds(3'746)},  // 230 bits / 115200 + 1750
};

}  // namespace kt7604::sim
