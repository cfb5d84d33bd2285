/*
 * Converts between register words and measured values. ReplyRegister takes a word out of the reply
 * bytes, QuantityValue turns a word into a number or nothing, and RegisterFor goes the other way.
 * The sign handling in both directions rests on the form in kQuantities.
 */
#include "sensor/measurement.h"

#include <algorithm>

namespace kt7604::sensor {

std::optional<std::uint16_t> ReplyRegister(std::span<const std::uint8_t> reply, int k) {
    if (k < 0) {
        return std::nullopt;
    }
    const std::size_t high = 3 + 2 * static_cast<std::size_t>(k);
    // Register 2 sits in bytes 7 and 8, so the reply needs at least 9 bytes.
    if (high + 1 >= reply.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(reply[high] * 256U + reply[high + 1]);
}

namespace {

bool IsSigned(int k) {
    return k >= 0 && k < kMeasurementCount &&
           kQuantities[static_cast<std::size_t>(k)].form == RegisterForm::TwosComplement;
}

}  // namespace

int RegisterNumber(int k, std::uint16_t reg) {
    return IsSigned(k) ? static_cast<int>(static_cast<std::int16_t>(reg)) : static_cast<int>(reg);
}

std::optional<int> QuantityValue(int k, std::uint16_t reg) {
    // Tested before the sign is applied, else 65535 would come out as a temperature of -1.
    if (reg == kNoValue) {
        return std::nullopt;
    }
    return RegisterNumber(k, reg);
}

std::uint16_t RegisterFor(int k, long value) {
    if (IsSigned(k)) {
        // Two's complement: -5 travels as 65536 - 5.
        return static_cast<std::uint16_t>(std::clamp(value, -32768L, 32767L) & 0xFFFF);
    }
    return static_cast<std::uint16_t>(std::clamp(value, 0L, 65535L));
}

Measurement MeasurementFromRegisters(std::span<const std::uint16_t> registers) {
    Measurement m;
    // Extra registers are ignored; values without a register stay nullopt.
    const std::size_t n = std::min<std::size_t>(registers.size(), kMeasurementCount);
    for (std::size_t k = 0; k < n; ++k) {
        m.values[k] = QuantityValue(static_cast<int>(k), registers[k]);
    }
    return m;
}

bool HasAnyValue(const Measurement& m) {
    return std::any_of(m.values.begin(), m.values.end(),
                       [](const auto& v) { return v.has_value(); });
}

}  // namespace kt7604::sensor
