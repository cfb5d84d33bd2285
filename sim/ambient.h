#pragma once
// The simulated surroundings: raw sensor values as slow, smooth functions of time.
//
// Whole units, as the window shows them (unsigned 16-bit, as registers 0..4 carry them):
//   0 illuminance in lux     around 500
//   1 CO2 in ppm             around 600
//   2 temperature in degC    around 22
//   3 humidity in %RH        around 45
//   4 air pressure in hPa    around 1013
// Each drifts by a few units per second at most.

#include <array>
#include <chrono>
#include <cstdint>

namespace kt7604::sim {

inline constexpr int kMeasurements = 5;
using Readings = std::array<std::uint16_t, kMeasurements>;

// The uncorrected values `since_start` after the station came up.
Readings AmbientAt(std::chrono::milliseconds since_start);

}  // namespace kt7604::sim
