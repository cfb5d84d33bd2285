// kt7604ctl's three output formats, line by line, for readings, parameter rows, stations,
// errors and statistics.

#include "ctl/output.h"

#include <gtest/gtest.h>
#include <time.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>

#include "ctl/text_columns.h"
#include "tests/support/scoped_env.h"

namespace kt7604::ctl {
namespace {

// 2026-12-31T09:15:02.123 UTC
sensor::Reading SampleReading() {
    const auto t = sensor::Clock::from_time_t(1798708502) + std::chrono::milliseconds(123);
    sensor::Measurement m;
    // The missing fourth value is the humidity. It must come out as "-" in text, as nothing
    // between two commas in CSV and as null in JSON, so a gap is never mistaken for a zero.
    m.values = {1234, 456, 25, std::nullopt, 1013};
    return {t, 7, m};
}

// Each case is compared against both streams, so an empty `out` or `err` also asserts that nothing
// was written there.
struct Case {
    std::string name;
    Format format;
    // Gets one Output for all its calls, which lets a case show what is written once per Output
    // and what is repeated per call.
    std::function<void(Output&)> write;
    std::string out;
    std::string err;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of
    // the struct's bytes.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const std::vector<Case> kCases = {
    {"ReadingText", Format::Text,
     [](Output& o) {
         o.Reading(SampleReading());
         // The second identical reading must add a row without a second header; a single call
         // could not show that.
         o.Reading(SampleReading());
     },
     "时间                           站号  光照度(lux)  CO2(ppm)  温度(℃)  湿度(%RH)  "
     "大气气压(hPa)\n"
     "2026-12-31T09:15:02.123+00:00     7         1234       456       25          -           "
     "1013\n"
     "2026-12-31T09:15:02.123+00:00     7         1234       456       25          -           "
     "1013\n",
     ""},
    {"ReadingCsvHeaderOnce", Format::Csv,
     [](Output& o) {
         o.Reading(SampleReading());
         o.Reading(SampleReading());
     },
     "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa\n"
     "2026-12-31T09:15:02.123+00:00,7,1234,456,25,,1013\n"
     "2026-12-31T09:15:02.123+00:00,7,1234,456,25,,1013\n",
     ""},
    {"ReadingJsonNoValueIsNull", Format::Json, [](Output& o) { o.Reading(SampleReading()); },
     "{\"time\":\"2026-12-31T09:15:02.123+00:00\",\"station\":7,\"illuminance_lx\":1234,"
     "\"co2_ppm\":456,\"temperature_c\":25,\"humidity_rh\":null,\"pressure_hpa\":1013}\n",
     ""},
    {"ParametersText", Format::Text,
     [](Output& o) {
         // Row 0 is divided by 10000, so 12345 reads 1.2345, while row 2 prints its 10 unchanged.
         o.Parameter(0, 12345);
         o.Parameter(2, 10);
     },
     "行  名称                值\n"
     " 0  量程缩放系数        1.2345\n"
     " 2  主动上传定时间隔    10\n",
     ""},
    {"ParametersCsv", Format::Csv,
     [](Output& o) {
         // CSV keeps four decimals for row 0, so 10000 gives 1.0000 and not 1.
         o.Parameter(0, 10000);
         o.Parameter(3, 14);
     },
     "row,value\n0,1.0000\n3,14\n", ""},
    {"ParametersJsonRowZeroDividedOthersWhole", Format::Json,
     [](Output& o) {
         o.Parameter(0, 12345);
         // In JSON the quotient is a number without padding: 2000 / 10000 gives 0.2, not 0.2000.
         o.Parameter(0, 2000);
         // 50000 is above 32767, so a value narrowed to signed 16 bits on its way out would show
         // up here as negative.
         o.Parameter(2, 50000);
     },
     "{\"row\":0,\"value\":1.2345}\n{\"row\":0,\"value\":0.2}\n{\"row\":2,\"value\":50000}\n", ""},
    {"StationText", Format::Text, [](Output& o) { o.Station(7); }, "站号 7\n", ""},
    {"StationCsv", Format::Csv,
     [](Output& o) {
         o.Station(5);
         o.Station(9);
     },
     "station\n5\n9\n", ""},
    {"StationJson", Format::Json, [](Output& o) { o.Station(7); }, "{\"station\":7}\n", ""},
    {"ErrorText", Format::Text, [](Output& o) { o.Error(kExitTimeout, "站号 1 无应答"); }, "",
     "kt7604ctl：站号 1 无应答\n"},
    {"ErrorJsonWithExceptionCode", Format::Json,
     [](Output& o) { o.Error(kExitException, "异常应答", 2); }, "",
     "{\"error\":{\"category\":\"exception\",\"message\":\"异常应答\",\"code\":2}}\n"},
    {"ErrorJsonCategories", Format::Json,
     [](Output& o) {
         // No third argument is passed here, and the expected objects have no "code" key; the case
         // above passes 2 and gets one.
         for (ExitCode c : {kExitUsage, kExitVerify, kExitPort, kExitTimeout, kExitBadReply}) {
             o.Error(c, "m");
         }
     },
     "",
     "{\"error\":{\"category\":\"usage\",\"message\":\"m\"}}\n"
     "{\"error\":{\"category\":\"verify\",\"message\":\"m\"}}\n"
     "{\"error\":{\"category\":\"port\",\"message\":\"m\"}}\n"
     "{\"error\":{\"category\":\"timeout\",\"message\":\"m\"}}\n"
     "{\"error\":{\"category\":\"bad_reply\",\"message\":\"m\"}}\n"},
};

class OutputTest : public ::testing::TestWithParam<Case> {};

TEST_P(OutputTest, Lines) {
    // The expected times end in +00:00, so the zone is pinned first. tzset must follow, since the
    // C library may otherwise go on using a zone it has already loaded.
    testing::ScopedEnv utc("TZ", "UTC");
    ::tzset();
    std::ostringstream out, err;
    Output o(GetParam().format, out, err);
    GetParam().write(o);
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_EQ(err.str(), GetParam().err);
}

// The case name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, OutputTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(OutputStatistics, JsonCountsAndRoundTrips) {
    commands::PollStatistics s;
    transport::Result ok;
    ok.outcome = transport::Outcome::Reply;
    // Out of order on purpose of the median: sorted, the middle is 2, while the middle by arrival
    // would be 1 and the first to arrive is 3, not the minimum.
    for (int ms : {3, 1, 2}) {
        ok.roundTrip = std::chrono::milliseconds(ms);
        s.Add(ok);
    }
    // Left at its defaults, the result has to count as sent and timed out but not as answered,
    // which gives 4 sent, 3 answered and 1 timeout.
    transport::Result timeout;
    s.Add(timeout);
    // Late replies are counted apart: 2 are added here and `sent` still comes to 4.
    s.AddLate(2);
    std::ostringstream out, err;
    Output(Format::Json, out, err).PollSummary(s);
    // The summary goes to the error stream, so standard output stays free for readings.
    EXPECT_TRUE(out.str().empty());
    // `auto` copies the object out of the parsed temporary; a reference would dangle after this
    // statement.
    const auto j = nlohmann::json::parse(err.str())["statistics"];
    EXPECT_EQ(j["sent"], 4);
    EXPECT_EQ(j["answered"], 3);
    EXPECT_EQ(j["timeouts"], 1);
    EXPECT_EQ(j["late"], 2);
    EXPECT_DOUBLE_EQ(j["round_trip_ms"]["min"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(j["round_trip_ms"]["median"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(j["round_trip_ms"]["max"].get<double>(), 3.0);
}

struct Width {
    std::string text;
    int columns;
};

class DisplayWidthTest : public ::testing::TestWithParam<Width> {};

TEST_P(DisplayWidthTest, Columns) {
    EXPECT_EQ(DisplayWidth(GetParam().text), GetParam().columns);
}

// Widths are neither bytes nor characters: 光照度 is 9 bytes of UTF-8 and 3 characters but 6 columns.
// In 温度(℃) the two ideographs take 4 and the brackets and ℃ one each, making 7. The full-width
// comma takes 2.
INSTANTIATE_TEST_SUITE_P(Texts, DisplayWidthTest,
                         ::testing::Values(Width{"", 0}, Width{"CO2(ppm)", 8}, Width{"光照度", 6},
                                           Width{"温度(℃)", 7}, Width{"，", 2},
                                           Width{"2026-12-31", 10}));

}  // namespace
}  // namespace kt7604::ctl
