/*
 * Follows measurement values between raw 16-bit registers and the forms a reading is written in.
 * Registers are picked out of reply bytes, turned into optional values per quantity, and printed
 * as CSV or JSON; the reverse path clamps a number into a register. A quantity is known by its
 * index, in the order illuminance, CO2, temperature, humidity, pressure, and the same order rules
 * the register arrays and the output columns. Tests that compare whole texts first set the time
 * zone, because the time is written with its UTC offset.
 */
#include "sensor/reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "sensor/measurement.h"
#include "tests/support/time_zone.h"

namespace kt7604::sensor {
namespace {

using namespace std::chrono;

// 2026-12-31 09:15:02.123 UTC
const Clock::time_point kNoonish =
    sys_days{year{2026} / December / 31} + hours{9} + minutes{15} + seconds{2} + milliseconds{123};

using testing::TimeZone;

// Gives the CSV and JSON tests the same reading. Its third register is kNoValue, so the
// temperature is absent and both forms must show a gap without shifting the values after it.
Reading SampleReading() {
    Reading r;
    r.time = kNoonish;
    r.station = 7;
    const std::uint16_t regs[] = {1234, 456, kNoValue, 61, 1013};
    r.measurement = MeasurementFromRegisters(regs);
    return r;
}

TEST(ReadingFormsTest, CsvHeaderAndRowWithAMissingValue) {
    // The expected time ends in +00:00, so the zone must be set before any text is made; otherwise
    // the result would depend on the machine's own zone.
    TimeZone zone("UTC0");
    EXPECT_EQ(CsvHeader(),
              "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa");
    // The missing temperature leaves an empty field between two commas, so the row keeps seven
    // fields like the header.
    EXPECT_EQ(CsvRow(SampleReading()), "2026-12-31T09:15:02.123+00:00,7,1234,456,,61,1013");
}

TEST(ReadingFormsTest, JsonKeysInOrderWithNullForNoValue) {
    TimeZone zone("UTC0");
    EXPECT_EQ(ReadingJson(SampleReading()).dump(),
              R"({"time":"2026-12-31T09:15:02.123+00:00","station":7,"illuminance_lx":1234,)"
              R"("co2_ppm":456,"temperature_c":null,"humidity_rh":61,"pressure_hpa":1013})");
    // With false as the second argument the station key is left out, and the remaining keys keep
    // their order.
    EXPECT_EQ(ReadingJson(SampleReading(), false).dump(),
              R"({"time":"2026-12-31T09:15:02.123+00:00","illuminance_lx":1234,)"
              R"("co2_ppm":456,"temperature_c":null,"humidity_rh":61,"pressure_hpa":1013})");
}

TEST(ReplyRegisterTest, ReadsPairsFromByteThreeAndOnlyWhatArrived) {
    // Register n takes the bytes 3 + 2n and 4 + 2n, high byte first: 01 F4 is 500. Register 2
    // would need bytes 7 and 8, but the array ends at byte 7.
    const std::uint8_t reply[] = {0x01, 0x03, 0x04, 0x01, 0xF4, 0xFF, 0xFF, 0xAA};
    EXPECT_EQ(ReplyRegister(reply, 0), 500);
    // At this level 65535 is still a plain number; it turns into "no value" when the measurement
    // is built.
    EXPECT_EQ(ReplyRegister(reply, 1), 65535);
    EXPECT_EQ(ReplyRegister(reply, 2), std::nullopt);  // only its high byte arrived
    EXPECT_EQ(ReplyRegister(reply, -1), std::nullopt);
    // Four bytes end after the high byte of register 0, so even the first register is incomplete.
    EXPECT_EQ(ReplyRegister(std::span<const std::uint8_t>(reply, 4), 0), std::nullopt);
    const std::uint16_t few[] = {1, kNoValue};
    // Two registers are fewer than the five quantities. The second is kNoValue and the third was
    // never given, and both must end up empty.
    const Measurement m = MeasurementFromRegisters(few);
    EXPECT_EQ(m.values[0], 1);
    EXPECT_FALSE(m.values[1]);
    EXPECT_FALSE(m.values[2]);
    EXPECT_TRUE(HasAnyValue(m));
    EXPECT_FALSE(HasAnyValue(Measurement{}));
}

// Registers of each quantity and what they read as: only the temperature is signed, and 65535
// is no value for every quantity (so -1 degC cannot be told from none).
struct RegisterCase {
    const char* name;
    int quantity;
    std::uint16_t reg;
    std::optional<int> value;
};

class QuantityValueTest : public ::testing::TestWithParam<RegisterCase> {};

// For the temperature a register from 32768 up stands for itself minus 65536: 65531 gives -5 and
// 32768 gives -32768. The other quantities keep the number as it is.
TEST_P(QuantityValueTest, ReadsTheRegisterInItsQuantitysForm) {
    EXPECT_EQ(QuantityValue(GetParam().quantity, GetParam().reg), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Registers, QuantityValueTest,
    ::testing::Values(RegisterCase{"TemperatureMinusFive", 2, 65531, -5},
                      RegisterCase{"TemperatureMinusTwo", 2, 65534, -2},
                      RegisterCase{"TemperatureMinusOneIsNoValue", 2, 65535, std::nullopt},
                      RegisterCase{"TemperatureZero", 2, 0, 0},
                      RegisterCase{"TemperatureWarm", 2, 35, 35},
                      RegisterCase{"TemperatureHighestPositive", 2, 32767, 32767},
                      RegisterCase{"TemperatureLowest", 2, 32768, -32768},
                      RegisterCase{"IlluminanceStaysUnsigned", 0, 65531, 65531},
                      RegisterCase{"Co2StaysUnsigned", 1, 40000, 40000},
                      RegisterCase{"HumidityStaysUnsigned", 3, 65534, 65534},
                      RegisterCase{"PressureNoValue", 4, 65535, std::nullopt},
                      RegisterCase{"BeyondTheFiveUnsigned", 5, 65531, 65531}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
    const char* name;
    int quantity;
    // Wider than the register on purpose, so that rows can hold numbers such as -40000 or 70000
    // that have to be clamped.
    long value;
    std::uint16_t reg;
};

class RegisterForTest : public ::testing::TestWithParam<EncodeCase> {};

// Clamping comes before the conversion to 16 bits. A temperature of -40000 stops at -32768, which
// is register 32768, while 70000 for the pressure stops at 65535 instead of wrapping to 4464. A
// negative value that fits is stored as 65536 plus itself, so -477 becomes 65059.
TEST_P(RegisterForTest, CarriesTheValueClampedToWhatTheRegisterHolds) {
    EXPECT_EQ(RegisterFor(GetParam().quantity, GetParam().value), GetParam().reg);
}

INSTANTIATE_TEST_SUITE_P(Values, RegisterForTest,
                         ::testing::Values(EncodeCase{"TemperatureMinusFive", 2, -5, 65531},
                                           EncodeCase{"TemperatureMinusFourHundredSeventySeven", 2,
                                                      -477, 65059},
                                           EncodeCase{"TemperaturePositive", 2, 22, 22},
                                           EncodeCase{"TemperatureBelowItsRange", 2, -40000, 32768},
                                           EncodeCase{"TemperatureAboveItsRange", 2, 40000, 32767},
                                           EncodeCase{"HumidityBelowZeroStopsAtZero", 3, -5, 0},
                                           EncodeCase{"PressureAboveItsRange", 4, 70000, 65535},
                                           EncodeCase{"IlluminanceHigh", 0, 65531, 65531}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingFormsTest, ATemperatureBelowZeroIsSignedInCsvAndJsonAndTheOthersStayUnsigned) {
    TimeZone zone("UTC0");
    Reading r;
    r.time = kNoonish;
    r.station = 3;
    // The same register 65531 stands in the first and third place, so the texts must show 65531
    // for illuminance and -5 for temperature.
    const std::uint16_t regs[] = {65531, 456, 65531, 61, 1013};
    r.measurement = MeasurementFromRegisters(regs);
    EXPECT_EQ(CsvRow(r), "2026-12-31T09:15:02.123+00:00,3,65531,456,-5,61,1013");
    EXPECT_EQ(ReadingJson(r).dump(),
              R"({"time":"2026-12-31T09:15:02.123+00:00","station":3,"illuminance_lx":65531,)"
              R"("co2_ppm":456,"temperature_c":-5,"humidity_rh":61,"pressure_hpa":1013})");
}

}  // namespace
}  // namespace kt7604::sensor
