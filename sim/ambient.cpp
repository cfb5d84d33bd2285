/*
 * Computes each reading from its arguments alone, as a base plus a slow and a fast sine wave, so
 * the same time and centre give the same values and time 0 gives the bare bases.
 */
#include "sim/ambient.h"

#include <cmath>
#include <numbers>

#include "sensor/measurement.h"

namespace kt7604::sim {
namespace {

struct Wave {
    double amplitude;
    double period_s;
};

struct Channel {
    double base;
    Wave slow;
    Wave fast;
};

// Periods are unrelated primes of seconds so the five channels never move in step.
constexpr std::array<Channel, sensor::kMeasurementCount> kChannels{{
    {500.0, {150.0, 317.0}, {20.0, 41.0}},
    {600.0, {150.0, 433.0}, {15.0, 53.0}},
    {kRoomTemperature, {2.0, 601.0}, {0.4, 67.0}},
    {45.0, {5.0, 487.0}, {0.6, 59.0}},
    {1013.0, {2.0, 907.0}, {0.4, 71.0}},
}};

double Sample(const Wave& wave, double t_s) {
    return wave.amplitude * std::sin(2.0 * std::numbers::pi * t_s / wave.period_s);
}

}  // namespace

Readings AmbientAt(std::chrono::milliseconds since_start, int temperatureCentre) {
    const double t_s = std::chrono::duration<double>(since_start).count();
    Readings out{};
    for (int i = 0; i < sensor::kMeasurementCount; ++i) {
        const Channel& c = kChannels[i];
        const double base = i == sensor::kTemperature ? temperatureCentre : c.base;
        // Rounding comes after the sum, so waves smaller than one unit still count: a temperature
        // centred on 22 stays within 19.6 to 24.4, hence 20 to 24 once rounded.
        out[i] =
            sensor::RegisterFor(i, std::lround(base + Sample(c.slow, t_s) + Sample(c.fast, t_s)));
    }
    return out;
}

}  // namespace kt7604::sim
