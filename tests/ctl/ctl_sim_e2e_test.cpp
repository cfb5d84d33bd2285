// kt7604ctl end to end against the simulated sensor: each command's output, every exit
// status, and the faults of the line.

#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/sim_process.h"

namespace kt7604::testing {
namespace {

struct CtlCase {
    std::string name;
    std::vector<std::string> simOptions;
    int warmUps;  // reads before the one under test, to move the simulator's fault counters
    std::vector<std::string> args;
    int exitCode;
    std::string outHas;
    std::string errHas;
    int requests;  // frames the simulator received from the command under test; -1: any
    friend void PrintTo(const CtlCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<CtlCase> kCases = {
    {"ReadText",
     {},
     0,
     {"read"},
     0,
     "光照度(lux)  CO2(ppm)  温度(℃)  湿度(%RH)  大气气压(hPa)",
     "",
     1},
    {"ReadCsv",
     {},
     0,
     {"-f", "csv", "read"},
     0,
     "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa\n",
     "",
     1},
    {"DroppedReplyWithoutRetry",
     {"--drop-every", "2"},
     1,
     {"-r", "0", "read"},
     75,
     "",
     "站号 1 无应答",
     1},
    {"DroppedReplyRetried", {"--drop-every", "2"}, 1, {"-r", "1", "read"}, 0, "光照度", "", 2},
    {"BadCheckCode", {"--bad-crc-every", "1"}, 0, {"-r", "0", "read"}, 76, "", "校验码错误", 1},
    {"BadCheckCodeRetried",
     {"--bad-crc-every", "1"},
     0,
     {"-r", "2", "read"},
     76,
     "",
     "校验码错误",
     3},
    {"CutReply", {"--short-every", "1"}, 0, {"-r", "0", "read"}, 76, "", "长度 7，应为 15", 1},
    {"StrayBytesBeforeReply",
     {"--stray-every", "1"},
     0,
     {"-r", "0", "read"},
     76,
     "",
     "应答错误",
     1},
    {"SilentStation", {"--address", "9"}, 0, {"-r", "0", "-t", "100", "read"}, 75, "", "无应答", 1},
    {"LateReplyWithinTimeout", {"--delay-ms", "150"}, 0, {"-t", "400", "read"}, 0, "光照度", "", 1},
    {"ParamGetAll", {}, 0, {"param", "get"}, 0, " 7  湿度误差校正", "", 8},
    {"ParamGetRowZeroAsTheWindowShowsIt",
     {},
     0,
     {"-f", "csv", "param", "get", "0"},
     0,
     "row,value\n0,1.0000\n",
     "",
     1},
    {"ParamSetRowThreeMapsFourToFourteen",
     {},
     0,
     {"-f", "csv", "param", "set", "3", "4"},
     0,
     "row,value\n3,14\n",
     "",
     2},
    {"ParamSetScaledRow",
     {},
     0,
     {"-f", "json", "param", "set", "0", "1.2345"},
     0,
     "{\"row\":0,\"value\":1.2345}\n",
     "",
     2},
    {"ParamSetOutOfRangeSendsNothing",
     {},
     0,
     {"param", "set", "0", "9"},
     64,
     "",
     "未发送任何请求",
     0},
    {"ParamSetNotANumberSendsNothing",
     {},
     0,
     {"param", "set", "2", "0x10"},
     64,
     "",
     "写入值不是数字",
     0},
    {"ParamSetRowOutOfRangeIsUsage", {}, 0, {"param", "set", "8", "1"}, 64, "", "用法", 0},
    {"StationOutOfRangeIsUsage", {}, 0, {"-a", "248", "read"}, 64, "", "--station", 0},
    {"AddressGet",
     {"--address", "9"},
     0,
     {"-f", "json", "address", "get"},
     0,
     "{\"station\":9}\n",
     "",
     1},
    {"AddressSetConfirmed", {}, 0, {"address", "set", "200"}, 0, "站号 200\n", "", 2},
    {"AddressSetOutOfRangeSendsNothing", {}, 0, {"address", "set", "248"}, 64, "", "NEW", 0},
    {"ScanFindsTheOneStation",
     {"--address", "5"},
     0,
     {"scan", "--first", "1", "--last", "8"},
     0,
     "站号 5\n",
     "",
     8},
    {"ScanJson",
     {"--address", "5"},
     0,
     {"-f", "json", "scan", "--first", "4", "--last", "6"},
     0,
     "{\"station\":5}\n",
     "",
     3},
    {"ScanFindsNone",
     {"--address", "200"},
     0,
     {"scan", "--first", "1", "--last", "3"},
     75,
     "",
     "均无应答",
     3},
    {"ScanFirstAfterLastIsUsage",
     {},
     0,
     {"scan", "--first", "9", "--last", "3"},
     64,
     "",
     "大于",
     0},
    {"PollCount", {}, 0, {"-f", "csv", "poll", "-i", "0", "-n", "3"}, 0, "", "已发送 3，应答 3", 3},
};

// Whether `t` has the form 2026-12-31T09:15:02.123+01:00 (d a digit, s the offset's sign).
bool IsIsoTimeWithMillis(const std::string& t) {
    const std::string pattern = "dddd-dd-ddTdd:dd:dd.dddsdd:dd";
    if (t.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char p = pattern[i];
        const bool ok = p == 'd'   ? (t[i] >= '0' && t[i] <= '9')
                        : p == 's' ? (t[i] == '+' || t[i] == '-')
                                   : t[i] == p;
        if (!ok) {
            return false;
        }
    }
    return true;
}

class CtlSimTest : public ::testing::TestWithParam<CtlCase> {};

TEST_P(CtlSimTest, ExitStatusOutputAndFrames) {
    const CtlCase& c = GetParam();
    SimProcess sim(c.simOptions);
    ASSERT_TRUE(sim.ok());
    for (int i = 0; i < c.warmUps; ++i) {
        ASSERT_EQ(RunCtl({"-p", sim.path(), "read"}).exitCode, 0);
    }
    const std::size_t before = sim.Logged("rx").size();
    std::vector<std::string> args{"-p", sim.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = RunCtl(args);
    ASSERT_TRUE(r.exitCode.has_value()) << "did not end";
    EXPECT_EQ(*r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    if (c.exitCode != 0) {
        // A failed command never shows a reading.
        EXPECT_EQ(r.out.find("光照度"), std::string::npos) << r.out;
    }
    if (c.requests >= 0) {
        EXPECT_EQ(sim.Logged("rx").size() - before, static_cast<std::size_t>(c.requests));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CtlSimTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(CtlSim, JsonReadingIsOneObjectWithEveryKey) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    const auto j = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) {
        keys.push_back(k);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "station", "illuminance_lx", "co2_ppm",
                                              "temperature_c", "humidity_rh", "pressure_hpa"}));
    EXPECT_TRUE(IsIsoTimeWithMillis(j["time"].get<std::string>())) << j["time"];
    EXPECT_EQ(j["station"], 1);
    // The simulator starts near 22 degC and 1013 hPa and drifts slowly.
    EXPECT_NEAR(j["temperature_c"].get<int>(), 22, 5);
    EXPECT_NEAR(j["pressure_hpa"].get<int>(), 1013, 10);
}

TEST(CtlSim, JsonErrorIsOneLineWithItsCategory) {
    SimProcess sim({"--drop-every", "1"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "-r", "0", "read"});
    EXPECT_EQ(r.exitCode, 75);
    EXPECT_TRUE(r.out.empty());
    const auto j = nlohmann::json::parse(r.err);
    EXPECT_EQ(j["error"]["category"], "timeout");
    EXPECT_FALSE(j["error"]["message"].get<std::string>().empty());
}

TEST(CtlSim, UsageErrorInJsonModeIsJson) {
    const CommandResult r = RunCtl({"-f", "json", "read", "--no-such-option"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_EQ(nlohmann::json::parse(r.err)["error"]["category"], "usage");
}

TEST(CtlSim, ChangedAddressIsInForceAfterwards) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(RunCtl({"-p", sim.path(), "address", "set", "12"}).exitCode, 0);
    EXPECT_EQ(RunCtl({"-p", sim.path(), "-a", "12", "read"}).exitCode, 0);
    EXPECT_EQ(RunCtl({"-p", sim.path(), "-r", "0", "-t", "100", "read"}).exitCode, 75);
}

TEST(CtlSim, CtrlCDuringPollEndsWithStatisticsAndSuccess) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    ChildProcess poll(CtlArgv({"-p", sim.path(), "-f", "csv", "poll", "-i", "50"}));
    ASSERT_TRUE(poll.started());
    ASSERT_EQ(poll.ReadLine(kCtlEnds),
              "time,station,illuminance_lx,co2_ppm,temperature_c,"
              "humidity_rh,pressure_hpa");
    // Lines arrive one by one, each flushed at once.
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    ASSERT_TRUE(poll.Signal(SIGINT));
    EXPECT_EQ(poll.Wait(kCtlEnds), 0);
    EXPECT_NE(poll.err().find("--- 统计 ---"), std::string::npos) << poll.err();
    EXPECT_NE(poll.err().find("超时 0"), std::string::npos) << poll.err();
    EXPECT_NE(poll.err().find("往返时间"), std::string::npos) << poll.err();
}

TEST(CtlSim, PollStatisticsInJsonCountEveryOutcome) {
    SimProcess sim({"--drop-every", "2"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl(
        {"-p", sim.path(), "-f", "json", "-r", "0", "-t", "100", "poll", "-i", "0", "-n", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two readings on stdout, two timeouts and the statistics on stderr.
    std::istringstream out(r.out);
    std::string line;
    int readings = 0;
    while (std::getline(out, line)) {
        EXPECT_TRUE(nlohmann::json::parse(line).contains("illuminance_lx"));
        ++readings;
    }
    EXPECT_EQ(readings, 2);
    const std::string last = r.err.substr(r.err.rfind('{', r.err.rfind("\"statistics\"")));
    const auto s = nlohmann::json::parse(last)["statistics"];
    EXPECT_EQ(s["sent"], 4);
    EXPECT_EQ(s["answered"], 2);
    EXPECT_EQ(s["timeouts"], 2);
    EXPECT_EQ(s["bad_replies"], 0);
    EXPECT_LE(s["round_trip_ms"]["min"].get<double>(), s["round_trip_ms"]["median"].get<double>());
    EXPECT_LE(s["round_trip_ms"]["p99"].get<double>(), s["round_trip_ms"]["max"].get<double>());
}

TEST(CtlSim, APortHeldByAnotherProgramIsBusy) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    ChildProcess holder(CtlArgv({"-p", sim.path(), "poll", "-i", "200"}));
    ASSERT_TRUE(holder.ReadLine(kCtlEnds).has_value());  // it has the port
    const CommandResult r = RunCtl({"-p", sim.path(), "read"});
    EXPECT_EQ(r.exitCode, 74);
    EXPECT_NE(r.err.find("被其他程序占用"), std::string::npos) << r.err;
}

TEST(CtlSim, AMissingPortIsNamed) {
    const CommandResult r = RunCtl({"-p", "/dev/kt7604-no-such-port", "read"});
    EXPECT_EQ(r.exitCode, 74);
    EXPECT_NE(r.err.find("/dev/kt7604-no-such-port：设备不存在"), std::string::npos) << r.err;
}

TEST(CtlSim, APortLostDuringPollEndsWithThePortStatus) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    ChildProcess poll(CtlArgv({"-p", sim.path(), "-r", "0", "-t", "100", "poll", "-i", "50"}));
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    sim.Kill();
    EXPECT_EQ(poll.Wait(kCtlEnds), 74);
    EXPECT_NE(poll.err().find("已断开"), std::string::npos) << poll.err();
    EXPECT_NE(poll.err().find("--- 统计 ---"), std::string::npos) << poll.err();
}

}  // namespace
}  // namespace kt7604::testing
