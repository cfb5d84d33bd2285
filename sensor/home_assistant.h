#pragma once
// What Home Assistant is told about a KT7604 besides the measurement table (device class and
// unit are in kQuantities): the entity names, the model, and the state class of every value.

#include <array>
#include <string_view>

#include "sensor/registers.h"

namespace kt7604::sensor {

inline constexpr std::string_view kModel = "KT7604";
// The maker, as the window's title and footer credit it.
inline constexpr std::string_view kManufacturer = "Corvanta";

// Home Assistant's state_class: each value is a measurement at a moment, not a running total.
inline constexpr std::string_view kHaStateClass = "measurement";

// The entity names, in the order of kQuantities.
inline constexpr std::array<std::string_view, kMeasurementCount> kHaNames = {
    "Illuminance", "CO2", "Temperature", "Humidity", "Air pressure"};

}  // namespace kt7604::sensor
