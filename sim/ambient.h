#pragma once
// The simulated surroundings: raw sensor values as slow, smooth functions of time.
//
// Whole units, as the window shows them, as registers 0..4 carry them (see
// sensor/measurement.h: the temperature signed, in two's complement; the others unsigned):
//   0 illuminance in lux     around 500
//   1 CO2 in ppm             around 600
//   2 temperature in degC    around 22, or the centre asked for (may be below zero)
//   3 humidity in %RH        around 45
//   4 air pressure in hPa    around 1013
// Each drifts by a few units per second at most.

#include <array>
#include <chrono>
#include <cstdint>

#include "sensor/measurement.h"

namespace kt7604::sim {

using Readings = std::array<std::uint16_t, sensor::kMeasurementCount>;

inline constexpr int kRoomTemperature = 22;  // degC, the temperature's usual centre

// The uncorrected registers `since_start` after the station came up, the temperature drifting
// around `temperatureCentre` degC.
Readings AmbientAt(std::chrono::milliseconds since_start, int temperatureCentre = kRoomTemperature);

}  // namespace kt7604::sim
