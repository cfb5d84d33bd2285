#pragma once
// Line settings as a serial control takes them: the text "baud,parity,data,stop", for example
// "9600,N,8,1".
//
// Accepted, as a general serial control accepts them:
//  - baud: one of kStandardBaudRates, in decimal digits;
//  - parity: one letter N (none), E (even), O (odd), M (mark) or S (space), either case;
//  - data bits: 5, 6, 7 or 8;
//  - stop bits: 1, 1.5 or 2 (whether a port can use 1.5 is the port's decision).
// Anything else, including blanks around a field or a missing or extra field, is malformed.

#include <array>
#include <optional>
#include <string_view>

namespace kt7604 {

inline constexpr std::array<int, 15> kStandardBaudRates{110,   300,   600,    1200,   2400,
                                                        4800,  9600,  14400,  19200,  38400,
                                                        56000, 57600, 115200, 128000, 256000};

constexpr bool IsStandardBaudRate(int baud) {
    for (const int rate : kStandardBaudRates) {
        if (rate == baud) {
            return true;
        }
    }
    return false;
}

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// nullopt when the text is malformed or names a rate, parity, size or stop length not accepted.
std::optional<LineSettings> ParseLineSettings(std::string_view text);

}  // namespace kt7604
