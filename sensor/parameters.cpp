#include "sensor/parameters.h"

#include <array>
#include <cstdio>

#include "sensor/number_input.h"

namespace kt7604::sensor {

namespace {

constexpr float kMaxTyped = 65535.0F;
constexpr float kScale = static_cast<float>(kScaledRowFactor);
constexpr float kTwoComplementOffset = 65536.0F;

constexpr std::array<int, 2> kModes = {1, 2};
// Row 3 sends these typed values as 12, 13, 14 and 15.
constexpr std::array<int, 4> kMappedCorrections = {1, 2, 4, 8};
constexpr float kFirstMappedRegister = 12.0F;

}  // namespace

std::span<const int> ParameterChoices(int row) {
    if (row == kModeRow) {
        return kModes;
    }
    if (row == kMappedRow) {
        return kMappedCorrections;
    }
    return {};
}

bool ParameterInRange(int row, double typed) {
    if (!IsParameterRow(row)) {
        return false;
    }
    const ParameterRow& r = kParameterRowInfo[row];
    return typed >= r.min && typed <= r.max;
}

std::optional<std::uint16_t> ParameterWireValue(int row, double typed) {
    // A double far outside the accepted range is refused before it is narrowed, since
    // narrowing one beyond float's range is undefined; as a float it would be refused anyway.
    if (!InRange(typed, -2.0 * kMaxTyped, 2.0 * kMaxTyped)) {
        return std::nullopt;
    }
    float v = static_cast<float>(typed);
    if (v > kMaxTyped || v < -kMaxTyped) {
        return std::nullopt;
    }
    if (row == kScaledRow) {
        v = v * kScale;
    }
    if (row == kMappedRow) {
        // Compared in double: 1.0000001 typed is not 1.
        for (std::size_t i = 0; i < kMappedCorrections.size(); ++i) {
            if (typed == kMappedCorrections[i]) {
                v = kFirstMappedRegister + static_cast<float>(i);
            }
        }
    }
    if (v < 0.0F) {
        v = v + kTwoComplementOffset;
    }
    const double n = RoundHalfEven(static_cast<double>(v));
    if (!InRange(n, 0.0, 65535.0)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(n);
}

std::string FormatParameter(int row, std::uint16_t value) {
    if (row != kScaledRow) {
        return std::to_string(value);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%u.%04u", value / 10000U, value % 10000U);
    return text;
}

double ParameterValue(int row, std::uint16_t value) {
    return row == kScaledRow ? value / 10000.0 : static_cast<double>(value);
}

}  // namespace kt7604::sensor
