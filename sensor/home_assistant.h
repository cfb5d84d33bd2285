#pragma once
// What Home Assistant is told about a KT7604 besides the measurement table (device class and
// unit are in kQuantities): the entity names, the model, and the state class of every value;
// and for the parameter rows (ranges, decimals and choices are in parameters.h), each row's
// entity name and the key its unique id ends in.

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

// The parameter rows' entity names and unique-id keys, in row order (0..7).
inline constexpr std::array<std::string_view, kParameterRows> kHaParameterNames = {
    "Range scaling factor",   "Communication mode",     "Upload interval",
    "Illuminance correction", "CO2 correction",         "Temperature correction",
    "Humidity correction",    "Air pressure correction"};
inline constexpr std::array<std::string_view, kParameterRows> kHaParameterKeys = {
    "range_scale",    "communication_mode",     "upload_interval",     "illuminance_correction",
    "co2_correction", "temperature_correction", "humidity_correction", "pressure_correction"};

}  // namespace kt7604::sensor
