// kt7604ctl's table of texts, and what it writes in English: each message whole in one
// language, the Chinese and the English naming the same values.

#include "ctl/texts.h"

#include <gtest/gtest.h>
#include <time.h>

#include <sstream>
#include <string>

#include "commands/poll_statistics.h"
#include "ctl/bus_texts.h"
#include "ctl/output.h"
#include "tests/ctl/speaking.h"
#include "tests/support/language_purity.h"
#include "tests/support/scoped_env.h"

namespace kt7604::testing {
namespace {

// ADD_FAILURE does not end the test, so one run reports the faults of all rows; the number printed
// is the row's ctl::Text id.
TEST(TextTableTest, EveryRowKeepsToItsLanguages) {
    for (const Row<ctl::Text>& row : ctl::TextRows()) {
        for (const std::string& fault : LanguageFaults(row.words)) {
            ADD_FAILURE() << "row " << static_cast<int>(row.id) << ": " << fault;
        }
    }
}

// The row numbers here are ctl::BusText ids, so the test's name tells which table a failing row
// belongs to.
TEST(TextTableTest, EveryRowOfTheBusWordsKeepsToItsLanguages) {
    for (const Row<ctl::BusText>& row : ctl::BusTextRows()) {
        for (const std::string& fault : LanguageFaults(row.words)) {
            ADD_FAILURE() << "row " << static_cast<int>(row.id) << ": " << fault;
        }
    }
}

// The checker itself: it finds a word of the other language where one is.
TEST(TextTableTest, TheCheckerFindsAWordOfTheOtherLanguage) {
    // A size of 0 converts to false, so this passes only when no fault is found.
    EXPECT_FALSE(LanguageFaults({"站号 {0} 无应答", "station {0}: no reply"}).size());
    // Latin letters in the Chinese text are accepted here: a command in backquotes, a variable
    // with its value, and a unit after a number.
    EXPECT_FALSE(
        LanguageFaults({"用 `sudo usermod -aG {0} $USER`，KT7604_COM4=/dev/ttyUSB0，10 ms", "{0}"})
            .size());
    // Two English words in the Chinese text count as two faults, not one.
    EXPECT_EQ(LanguageFaults({"站号 {0} no reply", "station {0}: no reply"}).size(), 2u);
    // Punctuation counts too: the only fault is the full-width colon in the English text.
    EXPECT_EQ(LanguageFaults({"站号 {0}", "station {0}：no reply"}).size(), 1u);
    // Both texts must use the same placeholders; {0} against {1} is one fault.
    EXPECT_EQ(LanguageFaults({"站号 {0}", "station {1}"}).size(), 1u);
    EXPECT_EQ(LanguageFaults({"站号", ""}).size(), 1u);
}

// The time is 2026-12-31 09:15:02 UTC plus 123 ms, so the output must keep the milliseconds. The
// fourth value, humidity, is absent and has to appear as "-" in its own column instead of moving
// the pressure to the left.
sensor::Reading SampleReading() {
    const auto t = sensor::Clock::from_time_t(1798708502) + std::chrono::milliseconds(123);
    sensor::Measurement m;
    m.values = {1234, 456, 25, std::nullopt, 1013};
    return {t, 7, m};
}

// One call on Output, with the complete text expected on each of the two streams.
struct EnglishCase {
    const char* name;
    std::function<void(ctl::Output&)> write;
    const char* out;
    const char* err;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const EnglishCase& c, std::ostream* os) {
    *os << c.name;
}

class EnglishTextOutput : public ::testing::TestWithParam<EnglishCase> {};

// The text format in English: its headers and summaries; the columns still line up.
TEST_P(EnglishTextOutput, Lines) {
    // Must come before the write; its destructor gives the tests that follow their former language
    // back.
    const SpeakingIn english(Language::English);
    ScopedEnv utc("TZ", "UTC");
    ::tzset();
    // Both streams are compared whole, so a text that goes to the wrong one fails the case even
    // where its words are right.
    std::ostringstream out, err;
    ctl::Output o(ctl::Format::Text, out, err);
    GetParam().write(o);
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_EQ(err.str(), GetParam().err);
}

// Columns are padded by displayed width, not by bytes: "temperature(℃)" takes 14 columns but 16
// bytes in UTF-8, and its 25 is right-aligned to 14.
INSTANTIATE_TEST_SUITE_P(
    Writes, EnglishTextOutput,
    ::testing::Values(
        EnglishCase{"Reading", [](ctl::Output& o) { o.Reading(SampleReading()); },
                    "time                           station  illuminance(lux)  CO2(ppm)  "
                    "temperature(℃)  humidity(%RH)  air pressure(hPa)\n"
                    "2026-12-31T09:15:02.123+00:00        7              1234       456"
                    "              25              -               1013\n",
                    ""},
        EnglishCase{"Parameters",
                    [](ctl::Output& o) {
                        // Row 0 is shown divided by 10000, so 12345 becomes 1.2345, while row 2
                        // prints its 10 unchanged. The header comes once for both calls.
                        o.Parameter(0, 12345);
                        o.Parameter(2, 10);
                    },
                    "row  name                     value\n"
                    "  0  range scale factor       1.2345\n"
                    "  2  active upload interval   10\n",
                    ""},
        EnglishCase{"Change", [](ctl::Output& o) { o.Change(4, 500, 510); },
                    "row  name                     before → after\n"
                    "  4  CO2 correction           500 → 510\n",
                    ""},
        EnglishCase{"Station", [](ctl::Output& o) { o.Station(7); }, "station 7\n", ""},
        EnglishCase{"Error", [](ctl::Output& o) { o.Error(ctl::kExitTimeout, "m"); }, "",
                    "kt7604ctl: m\n"},
        EnglishCase{"LoadSummary",
                    [](ctl::Output& o) {
                        ctl::LoadProgress p;
                        // Two rows give the plural "rows 0, 2"; the single unconfirmed one gives
                        // "row 3".
                        p.written = {0, 2};
                        p.unconfirmed = {3};
                        o.LoadSummary(p);
                    },
                    "",
                    "written and read back: rows 0, 2\n"
                    "not confirmed (the write may have taken effect; look with param "
                    "get): row 3\n"},
        EnglishCase{"PollSummary",
                    [](ctl::Output& o) {
                        commands::PollStatistics s;
                        transport::Result ok;
                        ok.outcome = transport::Outcome::Reply;
                        ok.roundTrip = std::chrono::milliseconds(2);
                        s.Add(ok);
                        // A default Result counts as a timeout and adds no round trip, so the one
                        // reply's 2 ms is minimum, median, p99 and maximum alike.
                        s.Add(transport::Result{});
                        o.PollSummary(s);
                    },
                    "",
                    "--- statistics ---\n"
                    "sent 2, answered 1, timeouts 1, bad replies 0, exceptions 0, port errors 0, "
                    "late cycles 0\n"
                    "round trip min/median/p99/max = 2.000/2.000/2.000/2.000 ms\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::testing
