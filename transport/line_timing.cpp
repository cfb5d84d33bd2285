/*
 * Computes line durations in whole nanoseconds by integer division, which rounds down; a baud of
 * zero or less counts as 1, so that nothing divides by zero.
 */
#include "transport/line_timing.h"

namespace kt7604::transport {

namespace {

constexpr long long kBitsPerCharacter = 10;
constexpr long long kModbusBitsPerCharacter = 11;
constexpr int kFixedGapAbove = 19200;
constexpr std::chrono::nanoseconds kFixedGap = std::chrono::microseconds(1750);
constexpr long long kNanosPerSecond = 1'000'000'000;

}  // namespace

std::chrono::nanoseconds CharacterTime(int baud) {
    // At 9600 baud: 10,000,000,000 / 9600 = 1,041,666 ns.
    return std::chrono::nanoseconds(kBitsPerCharacter * kNanosPerSecond / (baud > 0 ? baud : 1));
}

std::chrono::nanoseconds WireTime(std::size_t bytes, int baud) {
    return CharacterTime(baud) * static_cast<long long>(bytes);
}

std::chrono::nanoseconds FrameGap(int baud) {
    // 19200 itself still takes the formula below and gets 2,005,208 ns; 9600 gets 4,010,416 ns.
    if (baud > kFixedGapAbove) {
        return kFixedGap;
    }
    // 3.5 characters of 11 bits: 38.5 bit times.
    return std::chrono::nanoseconds(kModbusBitsPerCharacter * 7 * kNanosPerSecond /
                                    (2LL * (baud > 0 ? baud : 1)));
}

}  // namespace kt7604::transport
