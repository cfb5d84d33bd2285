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

// 65535 in a measurement register means the sensor has no value for it, whatever the quantity.
// In the temperature's signed register 65535 is also how exactly -1 ℃ would travel; it is read
// as "no value", as the window counts it, so -1 ℃ cannot be told from no value.
inline constexpr std::uint16_t kNoValue = 65535;

// How a quantity's register holds its number.
enum class RegisterForm {
    Unsigned,        // 0..65534
    TwosComplement,  // -32768..32767: 65531 is -5, as the sensor writes negative numbers
};

struct Quantity {
    std::string_view label;        // the window's name label, blanks included: "光 照 度"
    std::string_view labelUnit;    // the window's unit label beside the value box: "LX"
    std::string_view caption;      // kt7604ctl's column: "光照度"
    std::string_view captionEn;    // the same in English: "illuminance"
    std::string_view unit;         // kt7604ctl's column unit: "lux", "℃"
    std::string_view key;          // CSV column and JSON key: "illuminance_lx"
    std::string_view deviceClass;  // Home Assistant device_class
    std::string_view haUnit;       // Home Assistant unit_of_measurement
    RegisterForm form;             // how its register is read
};

// Register k (0..4) holds quantity k as a whole number in the unit shown; only the
// temperature (quantity and register kTemperature) can fall below zero, so only its register
// is signed.
inline constexpr int kTemperature = 2;
inline constexpr std::array<Quantity, kMeasurementCount> kQuantities = {{
    {"光 照 度", "LX", "光照度", "illuminance", "lux", "illuminance_lx", "illuminance", "lx",
     RegisterForm::Unsigned},
    {"二氧化碳", "ppm", "CO2", "CO2", "ppm", "co2_ppm", "carbon_dioxide", "ppm",
     RegisterForm::Unsigned},
    {"温     度", "℃", "温度", "temperature", "℃", "temperature_c", "temperature", "°C",
     RegisterForm::TwosComplement},
    {"湿     度", "%RH", "湿度", "humidity", "%RH", "humidity_rh", "humidity", "%",
     RegisterForm::Unsigned},
    {" 大气气压", "hPa", "大气气压", "air pressure", "hPa", "pressure_hpa", "atmospheric_pressure",
     "hPa", RegisterForm::Unsigned},
}};

// The number register `reg` of quantity k holds, read in the quantity's form (65531 is -5 for
// the temperature, 65531 for the others). Registers beyond the five are read unsigned.
int RegisterNumber(int k, std::uint16_t reg);

// Quantity k's value in a register: nullopt for 65535 (no value), else RegisterNumber.
std::optional<int> QuantityValue(int k, std::uint16_t reg);

// The register that carries `value` for quantity k, the value clamped to what the quantity's
// form holds (0..65535, or -32768..32767 in two's complement).
std::uint16_t RegisterFor(int k, long value);

// One measurement: each value, or nullopt where the sensor reported none (65535) or the reply
// did not carry it.
struct Measurement {
    std::array<std::optional<int>, kMeasurementCount> values{};
    friend bool operator==(const Measurement&, const Measurement&) = default;
};

// Register value k of a read reply (bytes 3 + 2k and 4 + 2k, high-order byte first), or
// nullopt when the bytes delivered do not reach both of them.
std::optional<std::uint16_t> ReplyRegister(std::span<const std::uint8_t> reply, int k);

// The measurement in registers 0..4, each read by QuantityValue; registers beyond the span
// count as not carried.
Measurement MeasurementFromRegisters(std::span<const std::uint16_t> registers);

// Whether a measurement carries at least one value.
bool HasAnyValue(const Measurement& m);

}  // namespace kt7604::sensor
