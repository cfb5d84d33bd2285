#pragma once
// The five measurements of the sensor: what each is called, its unit and how a reply carries
// it. The window's name and unit labels, the trend chart's titles, the command-line program's
// columns, the CSV and JSON keys and the Home Assistant discovery all come from this one table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sensor/registers.h"

namespace kt7604::sensor {

// 65535 in a measurement register means the sensor has no value for it.
inline constexpr std::uint16_t kNoValue = 65535;

struct Quantity {
    std::string_view label;        // the window's name label, blanks included: "光 照 度"
    std::string_view labelUnit;    // the window's unit label beside the value box: "LX"
    std::string_view caption;      // kt7604ctl's column: "光照度"
    std::string_view unit;         // kt7604ctl's column unit: "lux", "℃"
    std::string_view key;          // CSV column and JSON key: "illuminance_lx"
    std::string_view deviceClass;  // Home Assistant device_class
    std::string_view haUnit;       // Home Assistant unit_of_measurement
};

// Register k (0..4) holds quantity k, as an unsigned whole number in the unit shown.
inline constexpr std::array<Quantity, kMeasurementCount> kQuantities = {{
    {"光 照 度", "LX", "光照度", "lux", "illuminance_lx", "illuminance", "lx"},
    {"二氧化碳", "ppm", "CO2", "ppm", "co2_ppm", "carbon_dioxide", "ppm"},
    {"温     度", "℃", "温度", "℃", "temperature_c", "temperature", "°C"},
    {"湿     度", "%RH", "湿度", "%RH", "humidity_rh", "humidity", "%"},
    {" 大气气压", "hPa", "大气气压", "hPa", "pressure_hpa", "atmospheric_pressure", "hPa"},
}};

// One measurement: each value, or nullopt where the sensor reported none (65535) or the reply
// did not carry it.
struct Measurement {
    std::array<std::optional<std::uint16_t>, kMeasurementCount> values{};
    friend bool operator==(const Measurement&, const Measurement&) = default;
};

// Register value k of a read reply (bytes 3 + 2k and 4 + 2k, high-order byte first), or
// nullopt when the bytes delivered do not reach both of them.
std::optional<std::uint16_t> ReplyRegister(std::span<const std::uint8_t> reply, int k);

// The measurement in registers 0..4 as read; 65535 becomes "no value". Registers beyond the
// span count as not carried.
Measurement MeasurementFromRegisters(std::span<const std::uint16_t> registers);

// Whether a measurement carries at least one value.
bool HasAnyValue(const Measurement& m);

}  // namespace kt7604::sensor
