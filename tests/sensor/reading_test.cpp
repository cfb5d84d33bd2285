#include "sensor/reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "sensor/measurement.h"

namespace kt7604::sensor {
namespace {

using namespace std::chrono;

// 2026-12-31 09:15:02.123 UTC
const Clock::time_point kNoonish =
    sys_days{year{2026} / December / 31} + hours{9} + minutes{15} + seconds{2} + milliseconds{123};

class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
            had_ = true;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

struct TimeCase {
    const char* name;
    const char* tz;  // POSIX form: the sign is reversed, "X-5:30" is UTC+05:30
    const char* text;
};

class FormatTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTimeTest, LocalTimeWithMillisecondsAndOffset) {
    TimeZone zone(GetParam().tz);
    EXPECT_EQ(FormatTime(kNoonish), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, FormatTimeTest,
    ::testing::Values(TimeCase{"Utc", "UTC0", "2026-12-31T09:15:02.123+00:00"},
                      TimeCase{"HalfHourEast", "IST-5:30", "2026-12-31T14:45:02.123+05:30"},
                      TimeCase{"West", "BRT3", "2026-12-31T06:15:02.123-03:00"},
                      TimeCase{"EastIntoNextYear", "XYZ-15", "2027-01-01T00:15:02.123+15:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatTimeTest, MillisecondsAreTruncatedAndPadded) {
    TimeZone zone("UTC0");
    EXPECT_EQ(FormatTime(kNoonish - milliseconds{120} + microseconds{999}),
              "2026-12-31T09:15:02.003+00:00");
}

Reading SampleReading() {
    Reading r;
    r.time = kNoonish;
    r.station = 7;
    const std::uint16_t regs[] = {1234, 456, kNoValue, 61, 1013};
    r.measurement = MeasurementFromRegisters(regs);
    return r;
}

TEST(ReadingFormsTest, CsvHeaderAndRowWithAMissingValue) {
    TimeZone zone("UTC0");
    EXPECT_EQ(CsvHeader(),
              "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa");
    EXPECT_EQ(CsvRow(SampleReading()), "2026-12-31T09:15:02.123+00:00,7,1234,456,,61,1013");
}

TEST(ReadingFormsTest, JsonKeysInOrderWithNullForNoValue) {
    TimeZone zone("UTC0");
    EXPECT_EQ(ReadingJson(SampleReading()).dump(),
              R"({"time":"2026-12-31T09:15:02.123+00:00","station":7,"illuminance_lx":1234,)"
              R"("co2_ppm":456,"temperature_c":null,"humidity_rh":61,"pressure_hpa":1013})");
    EXPECT_EQ(ReadingJson(SampleReading(), false).dump(),
              R"({"time":"2026-12-31T09:15:02.123+00:00","illuminance_lx":1234,)"
              R"("co2_ppm":456,"temperature_c":null,"humidity_rh":61,"pressure_hpa":1013})");
}

TEST(ReplyRegisterTest, ReadsPairsFromByteThreeAndOnlyWhatArrived) {
    const std::uint8_t reply[] = {0x01, 0x03, 0x04, 0x01, 0xF4, 0xFF, 0xFF, 0xAA};
    EXPECT_EQ(ReplyRegister(reply, 0), 500);
    EXPECT_EQ(ReplyRegister(reply, 1), 65535);
    EXPECT_EQ(ReplyRegister(reply, 2), std::nullopt);  // only its high byte arrived
    EXPECT_EQ(ReplyRegister(reply, -1), std::nullopt);
    EXPECT_EQ(ReplyRegister(std::span<const std::uint8_t>(reply, 4), 0), std::nullopt);
    const std::uint16_t few[] = {1, kNoValue};
    const Measurement m = MeasurementFromRegisters(few);
    EXPECT_EQ(m.values[0], 1);
    EXPECT_FALSE(m.values[1]);
    EXPECT_FALSE(m.values[2]);
    EXPECT_TRUE(HasAnyValue(m));
    EXPECT_FALSE(HasAnyValue(Measurement{}));
}

}  // namespace
}  // namespace kt7604::sensor
