/*
 * Turns box text into request bytes: the first two functions parse and round, and PollByte then
 * keeps only whole numbers from 0 to 255.
 */
#include "window_engine/frame_bytes.h"

#include "sensor/number_input.h"

namespace kt7604 {

std::optional<double> IntegerPartOf(std::string_view text) {
    const std::optional<double> v = ParseNumber(text);
    if (!v) {
        return std::nullopt;
    }
    return IntegerPart(*v);
}

std::optional<double> RoundedOf(std::string_view text) {
    const std::optional<double> v = ParseNumber(text);
    if (!v) {
        return std::nullopt;
    }
    return RoundHalfEven(*v);
}

PayloadValue PollByte(std::optional<double> value) {
    // Both 256 and 1.5 end as nullopt here.
    if (!value || !InRange(*value, 0.0, 255.0) || IntegerPart(*value) != *value) {
        return std::nullopt;
    }
    return *value + 0.0;  // -0 goes out as a plain 0
}

}  // namespace kt7604
