// kt7604ctl's command line: what each command line runs with, and what is a usage error.

#include "ctl/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kt7604::ctl {
namespace {

struct Accepted {
    std::string name;
    std::vector<std::string> args;
    std::function<void(const Options&)> check;
    friend void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }
};

const std::vector<Accepted> kAccepted = {
    {"ReadWithDefaults",
     {"read"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Read);
         EXPECT_EQ(o.station, 1);
         EXPECT_FALSE(o.port);
         EXPECT_FALSE(o.baud);
         EXPECT_FALSE(o.timeoutMs);
         EXPECT_FALSE(o.retries);
         EXPECT_EQ(o.format, Format::Text);
     }},
    {"GlobalOptions",
     {"--port", "COM4", "--baud", "19200", "--station", "247", "--timeout", "250", "--retries", "3",
      "--format", "json", "read"},
     [](const Options& o) {
         EXPECT_EQ(o.port, "COM4");
         EXPECT_EQ(o.baud, 19200);
         EXPECT_EQ(o.station, 247);
         EXPECT_EQ(o.timeoutMs, 250);
         EXPECT_EQ(o.retries, 3);
         EXPECT_EQ(o.format, Format::Json);
     }},
    {"PollDefaults",
     {"poll"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Poll);
         EXPECT_EQ(o.intervalMs, 1000);
         EXPECT_FALSE(o.count);
     }},
    {"PollBackToBack",
     {"-f", "csv", "poll", "--interval", "0", "--count", "5"},
     [](const Options& o) {
         EXPECT_EQ(o.format, Format::Csv);
         EXPECT_EQ(o.intervalMs, 0);
         EXPECT_EQ(o.count, 5);
     }},
    {"Monitor",
     {"monitor", "-n", "2"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Monitor);
         EXPECT_EQ(o.count, 2);
     }},
    {"ParamGetAll",
     {"param", "get"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamGet);
         EXPECT_FALSE(o.row);
     }},
    {"ParamSetKeepsTheTypedText",
     {"param", "set", "0", " 1.2345e0"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamSet);
         EXPECT_EQ(o.row, 0);
         EXPECT_EQ(o.value, " 1.2345e0");
     }},
    {"ParamSetNegativeValue",
     {"param", "set", "2", "--", "-1"},
     [](const Options& o) { EXPECT_EQ(o.value, "-1"); }},
    {"AddressSet",
     {"address", "set", "35"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::AddressSet);
         EXPECT_EQ(o.newAddress, 35);
     }},
    {"ScanDefaults",
     {"scan"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Scan);
         EXPECT_EQ(o.first, 1);
         EXPECT_EQ(o.last, 247);
     }},
    {"ScanOneStation",
     {"scan", "--first", "9", "--last", "9"},
     [](const Options& o) { EXPECT_EQ(o.first, o.last); }},
};

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, Runs) {
    const ParseOutcome p = ParseCommandLine(GetParam().args);
    ASSERT_TRUE(p.options) << p.error;
    GetParam().check(*p.options);
}

INSTANTIATE_TEST_SUITE_P(Options, AcceptedCommandLine, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return info.param.name; });

struct Refused {
    std::string name;
    std::vector<std::string> args;
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

const std::vector<Refused> kRefused = {
    {"NoCommand", {}},
    {"UnknownCommand", {"reed"}},
    {"StationZero", {"-a", "0", "read"}},
    {"StationAboveTheRange", {"-a", "248", "read"}},
    {"StationNotANumber", {"-a", "one", "read"}},
    {"BaudNotStandard", {"-b", "9601", "read"}},
    {"FormatUnknown", {"-f", "xml", "read"}},
    {"TimeoutZero", {"-t", "0", "read"}},
    {"RetriesNegative", {"-r", "-1", "read"}},
    {"ParamRowEight", {"param", "get", "8"}},
    {"ParamSetWithoutValue", {"param", "set", "1"}},
    {"ParamWithoutGetOrSet", {"param"}},
    {"AddressSetZero", {"address", "set", "0"}},
    {"AddressSetAboveTheRange", {"address", "set", "248"}},
    {"ScanFirstAfterLast", {"scan", "--first", "10", "--last", "9"}},
    {"IntervalNegative", {"poll", "-i", "-5"}},
    {"CountZero", {"poll", "-n", "0"}},
    {"TwoCommands", {"read", "scan"}},
};

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, IsAUsageErrorInChinese) {
    const ParseOutcome p = ParseCommandLine(GetParam().args);
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, kExitUsage);
    EXPECT_NE(p.error.find("用 --help 查看用法"), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(Options, RefusedCommandLine, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return info.param.name; });

TEST(CommandLineHelp, NamesEveryCommandAndExitStatusAndTheTimeout) {
    const ParseOutcome p = ParseCommandLine({"--help"});
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, 0);
    for (const char* word :
         {"read", "poll", "monitor", "param", "address", "scan", "用法", "退出状态", " 64 ", " 65 ",
          " 69 ", " 74 ", " 75 ", " 76 ", " 78 ", "超时默认 500 ms", "dialout"}) {
        EXPECT_NE(p.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace kt7604::ctl
