// kt7604ctl's manual page as `man` shows it on an 80-column terminal: each command's line
// whole on one line, no warnings from the formatter, examples of a whole bus, and every
// statistics key the program writes named in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"

namespace kt7604::testing {
namespace {

bool HaveMan() {
    return std::filesystem::exists("/usr/bin/man");
}

CommandResult Manual(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{"/usr/bin/env", "MANWIDTH=80", "/usr/bin/man"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {"-l", KT7604CTL_MANUAL});
    return RunCommand(argv, kCtlEnds);
}

TEST(CtlManual, EachCommandLineStandsWholeOnOneLine) {
    if (!HaveMan()) {
        GTEST_SKIP() << "man-db is not installed";
    }
    const CommandResult page = Manual();
    ASSERT_EQ(page.exitCode, 0) << page.err;
    // A tag that wraps inside itself leaves part of its options on the next line.
    for (const std::string tag :
         {"read", "poll [--interval MS] [--count N]", "monitor [--count N]", "param get [ROW]",
          "param set ROW VALUE", "param save FILE", "param load [--dry-run] [--from S] FILE",
          "address get", "address set [--force] NEW", "scan [--first A] [--last B]", "find [--all]",
          "doctor [--count N]"}) {
        const std::size_t at = page.out.find("\n       " + tag);
        ASSERT_NE(at, std::string::npos) << tag;
        const char next = page.out[at + 8 + tag.size()];
        EXPECT_TRUE(next == '\n' || next == ' ') << tag;
    }
    const CommandResult warnings = Manual({"--warnings"});
    EXPECT_EQ(warnings.err, "");
}

TEST(CtlManual, ExamplesShowARangeFindAndDoctor) {
    if (!HaveMan()) {
        GTEST_SKIP() << "man-db is not installed";
    }
    const CommandResult page = Manual();
    ASSERT_EQ(page.exitCode, 0) << page.err;
    const std::size_t examples = page.out.find("\nEXAMPLES\n");
    ASSERT_NE(examples, std::string::npos) << page.out;
    const std::string shown = page.out.substr(examples);
    for (const std::string example :
         {"kt7604ctl -p /dev/ttyUSB0 -a 1-8 read", "kt7604ctl -p /dev/ttyUSB0 -a 1,3,5-7",
          "param load --from 1", "kt7604ctl -p /dev/ttyUSB0 find",
          "kt7604ctl -p /dev/ttyUSB0 -a 1-8 doctor"}) {
        EXPECT_NE(shown.find(example), std::string::npos) << example;
    }
}

void ExpectEveryKeyNamed(const nlohmann::json& statistics, const std::string& page) {
    for (const auto& [key, value] : statistics.items()) {
        EXPECT_NE(page.find(key), std::string::npos) << key << " is not in the manual page";
        if (value.is_object()) {
            ExpectEveryKeyNamed(value, page);
        }
    }
}

TEST(CtlManual, NamesEveryStatisticsKeyThatPollWrites) {
    if (!HaveMan()) {
        GTEST_SKIP() << "man-db is not installed";
    }
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    const CommandResult poll =
        RunCtl({"-p", sim.path(), "-f", "json", "poll", "-i", "0", "-n", "2"});
    ASSERT_EQ(poll.exitCode, 0) << poll.err;
    const CommandResult page = Manual();
    ASSERT_EQ(page.exitCode, 0) << page.err;
    // The page hyphenates nothing inside these keys: man joins what it wraps at spaces only.
    ExpectEveryKeyNamed(StatisticsOf(poll.err), page.out);
}

}  // namespace
}  // namespace kt7604::testing
