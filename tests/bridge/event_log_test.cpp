// The bridge's log lines: which levels pass the chosen one, and how each line begins on a
// terminal (the local time) and under systemd's journal (the syslog priority, no time).

#include "bridge/event_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace kt7604::bridge {
namespace {

struct LogCase {
    const char* name;
    const char* threshold;
    bool journal;
    // What each of error, warning, info and debug wrote, in that order: empty when left out.
    const char* expected[4];
};

class LogLines : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogLines, PassAtTheirLevelAndBeginAsTheirReaderExpects) {
    const LogCase& c = GetParam();
    const std::optional<LogLevel> threshold = LogLevelNamed(c.threshold);
    ASSERT_TRUE(threshold);
    const char* texts[] = {"e", "w", "i", "d"};
    for (int k = 0; k < 4; ++k) {
        std::ostringstream out;
        EventLog log(out, *threshold, c.journal);
        switch (k) {
            case 0:
                log.Error(texts[k]);
                break;
            case 1:
                log.Warning(texts[k]);
                break;
            case 2:
                log.Event(texts[k]);
                break;
            default:
                log.Traffic(texts[k]);
                break;
        }
        const std::string expected = c.expected[k];
        if (expected.empty() || c.journal) {
            EXPECT_EQ(out.str(), expected) << texts[k];
        } else {
            // 2026-12-31T23:59:59.123+01:00 and the text.
            EXPECT_TRUE(std::regex_match(
                out.str(),
                std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )" + expected)))
                << out.str();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogLines,
    ::testing::Values(
        LogCase{"ErrorOnlyForTheJournal", "error", true, {"<3>e\n", "", "", ""}},
        LogCase{"WarningForTheJournal", "warning", true, {"<3>e\n", "<4>w\n", "", ""}},
        LogCase{"InfoForTheJournal", "info", true, {"<3>e\n", "<4>w\n", "<6>i\n", ""}},
        LogCase{"DebugForTheJournal", "debug", true, {"<3>e\n", "<4>w\n", "<6>i\n", "<7>d\n"}},
        LogCase{"WarningOnATerminal", "warning", false, {"e\n", "w\n", "", ""}},
        LogCase{"DebugOnATerminal", "debug", false, {"e\n", "w\n", "i\n", "d\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogLevelNamed, KnowsTheFourWordsOnly) {
    EXPECT_EQ(LogLevelNamed("error"), LogLevel::Error);
    EXPECT_EQ(LogLevelNamed("debug"), LogLevel::Debug);
    EXPECT_FALSE(LogLevelNamed("Info"));
    EXPECT_FALSE(LogLevelNamed("notice"));
    EXPECT_FALSE(LogLevelNamed(""));
}

}  // namespace
}  // namespace kt7604::bridge
