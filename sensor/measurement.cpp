#include "sensor/measurement.h"

#include <algorithm>

namespace kt7604::sensor {

std::optional<std::uint16_t> ReplyRegister(std::span<const std::uint8_t> reply, int k) {
    if (k < 0) {
        return std::nullopt;
    }
    const std::size_t high = 3 + 2 * static_cast<std::size_t>(k);
    if (high + 1 >= reply.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(reply[high] * 256U + reply[high + 1]);
}

Measurement MeasurementFromRegisters(std::span<const std::uint16_t> registers) {
    Measurement m;
    const std::size_t n = std::min<std::size_t>(registers.size(), kMeasurementCount);
    for (std::size_t k = 0; k < n; ++k) {
        if (registers[k] != kNoValue) {
            m.values[k] = registers[k];
        }
    }
    return m;
}

bool HasAnyValue(const Measurement& m) {
    return std::any_of(m.values.begin(), m.values.end(),
                       [](const auto& v) { return v.has_value(); });
}

}  // namespace kt7604::sensor
