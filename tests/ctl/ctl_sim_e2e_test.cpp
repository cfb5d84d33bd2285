// kt7604ctl end to end against the simulated sensor: each command's output, every exit
// status, and the faults of the line.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// One command against one simulator, with the whole outcome expected of it. The test compares the
// exit status exactly but looks for outHas and errHas anywhere in the two outputs.
struct CtlCase {
    std::string name;
    std::vector<std::string> simOptions;
    int warmUps;  // reads before the one under test, to move the simulator's fault counters
    std::vector<std::string> args;
    // In the table, 64 goes with commands refused before a frame is sent, 65 with an address
    // change refused or not confirmed, 75 with no answer, and 76 with replies that arrived damaged
    // or from the wrong station.
    int exitCode;
    std::string outHas;
    std::string errHas;
    int requests;  // frames the simulator received from the command under test; -1: any
    // GoogleTest finds this by argument-dependent lookup and prints the name of the case instead
    // of the bytes of the struct.
    friend void PrintTo(const CtlCase& c, std::ostream* os) { *os << c.name; }
};

// Frame counts follow from retries and from what a command has to ask. In DroppedReplyRetried the
// warm-up uses reply 1, the command's first reply is the second and is dropped, and its one retry
// is answered: two frames, status 0. BadCheckCodeRetried never gets a good reply, so -r 2 gives 1
// + 2 = 3 frames. Getting all parameters takes one frame for each of the eight rows, a set takes a
// write and a read-back, and a scan takes one frame for each address.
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
    {"ReplyFromAnotherStation",
     {"--wrong-station-every", "1"},
     0,
     {"-r", "0", "read"},
     76,
     "",
     "站号不符",
     1},
    {"ReplyFromAnotherStationRetried",
     {"--wrong-station-every", "2"},
     1,
     {"-r", "1", "read"},
     0,
     "光照度",
     "",
     2},
    {"SilentStation", {"--address", "9"}, 0, {"-r", "0", "-t", "100", "read"}, 75, "", "无应答", 1},
    {"LateReplyWithinTimeout", {"--delay-ms", "150"}, 0, {"-t", "400", "read"}, 0, "光照度", "", 1},
    {"ParamGetAll", {}, 0, {"param", "get"}, 0, " 7  气压误差校正", "", 8},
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
    // The check that nobody answers at 200, the change, the query there.
    {"AddressSetConfirmed", {}, 0, {"address", "set", "200"}, 0, "站号 200\n", "", 3},
    {"AddressSetForcedSkipsTheCheck",
     {},
     0,
     {"address", "set", "--force", "200"},
     0,
     "站号 200\n",
     "",
     2},
    {"AddressSetZeroPaddedIsDecimal", {}, 0, {"address", "set", "010"}, 0, "站号 10\n", "", 3},
    {"AddressSetOntoAStationThereChangesNothing",
     {"--address", "1-2"},
     0,
     {"-a", "1", "address", "set", "2"},
     65,
     "",
     "站号 2 已有站点应答，未发送改址请求",
     1},
    {"HexStationSendsNothing", {}, 0, {"--station", "0x01", "read"}, 64, "", "十进制", 0},
    {"ZeroPaddedStationIsDecimal",
     {"--address", "10"},
     0,
     {"-f", "csv", "--station", "010", "read"},
     0,
     ",10,",
     "",
     1},
    {"ParamSetFractionSendsNothing",
     {},
     0,
     {"param", "set", "4", "1.5"},
     64,
     "",
     "1..1000 之间的整数",
     0},
    {"AddressSetNotConfirmedAtTheNewAddress",
     {"--drop-every", "2"},
     0,
     {"-r", "0", "-t", "100", "address", "set", "9"},
     65,
     "",
     "新地址无应答",
     3},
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
    {"PollText",
     {},
     0,
     {"poll", "-i", "0", "-n", "2"},
     0,
     "大气气压(hPa)\n",
     "已发送 2，应答 2",
     2},
    {"ParamGetAllJson",
     {},
     0,
     {"-f", "json", "param", "get"},
     0,
     "{\"row\":0,\"value\":1.0}\n{\"row\":1,\"value\":1}\n{\"row\":2,\"value\":10}\n",
     "",
     8},
    {"AddressGetText", {"--address", "9"}, 0, {"address", "get"}, 0, "站号 9\n", "", 1},
    {"AddressGetCsv",
     {"--address", "9"},
     0,
     {"-f", "csv", "address", "get"},
     0,
     "station\n9\n",
     "",
     1},
    {"AddressSetJson",
     {},
     0,
     {"-f", "json", "address", "set", "200"},
     0,
     "{\"station\":200}\n",
     "",
     3},
    {"ScanCsv",
     {"--address", "5"},
     0,
     {"-f", "csv", "scan", "--first", "4", "--last", "6"},
     0,
     "station\n5\n",
     "",
     3},
};

// Whether `t` has the form 2026-12-31T09:15:02.123+01:00 (d a digit, s the offset's sign).
bool IsIsoTimeWithMillis(const std::string& t) {
    const std::string pattern = "dddd-dd-ddTdd:dd:dd.dddsdd:dd";
    // With the lengths equal, the loop can use the same index in both strings without running past
    // the end of either.
    if (t.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char p = pattern[i];
        // Only lowercase d and s stand for a class of characters. The uppercase T, the dashes,
        // colons and the dot must match as they are. This checks the form and not the ranges, so a
        // month 13 would pass.
        const bool ok = p == 'd'   ? (t[i] >= '0' && t[i] <= '9')
                        : p == 's' ? (t[i] == '+' || t[i] == '-')
                                   : t[i] == p;
        if (!ok) {
            return false;
        }
    }
    return true;
}

// No shared state: the class only ties the tests to the parameter type, and each test starts its
// own simulator.
class CtlSimTest : public ::testing::TestWithParam<CtlCase> {};

TEST_P(CtlSimTest, ExitStatusOutputAndFrames) {
    const CtlCase& c = GetParam();
    // A new simulator for each case starts its fault counters afresh, so which reply is hit
    // depends only on the warm-ups and on the command itself.
    LoggedSim sim(c.simOptions);
    ASSERT_TRUE(sim.ok());
    for (int i = 0; i < c.warmUps; ++i) {
        // A warm-up that failed would leave the counters somewhere else than the case assumes, so
        // the test stops here instead of judging the command.
        ASSERT_EQ(RunCtl({"-p", sim.path(), "read"}).exitCode, 0);
    }
    // Taken after the warm-ups, so that their frames are not counted as the command's.
    const std::size_t before = sim.Logged("rx").size();
    std::vector<std::string> args{"-p", sim.path()};
    // The port goes in front of the arguments of the case, because these may end with a subcommand
    // and its own operands.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = RunCtl(args);
    // The exit status is optional and is empty when the program did not end in time. It must be
    // checked before it is dereferenced on the next line.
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
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Needed for the next check: with empty output, find gives npos and size() - 1 wraps round to
    // the same value, so the two would compare equal.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    // ordered_json keeps the keys as they stand in the text. Plain json sorts them by name, and
    // the comparison of the order below would mean nothing.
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

// Temperatures the simulator serves and what kt7604ctl makes of them: the register is signed,
// the others unsigned, and 65535 (-1 degC on the wire) is no value.
struct TemperatureCase {
    std::string name;
    std::string served;  // --measurements
    // A number, or null where the reading has no value.
    nlohmann::json temperature;
    std::string csvValues;  // the five CSV fields after time and station
};

void PrintTo(const TemperatureCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlTemperatureTest : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(CtlTemperatureTest, TheTemperatureRegisterIsReadSigned) {
    const TemperatureCase& c = GetParam();
    // The served values are fixed by the option, so the three reads below, one for each format,
    // must show the same reading.
    LoggedSim sim({"--measurements", c.served});
    ASSERT_TRUE(sim.ok());
    const CommandResult json = RunCtl({"-p", sim.path(), "-f", "json", "read"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // For a register without a value this compares null with null: the key is there and holds no
    // number.
    EXPECT_EQ(nlohmann::json::parse(json.out)["temperature_c"], c.temperature) << json.out;
    const CommandResult csv = RunCtl({"-p", sim.path(), "-f", "csv", "read"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // The row ends with station 1 and the five values. A missing temperature leaves its field
    // empty but keeps its commas, as in "500,600,,45,1013", so the later columns do not move.
    EXPECT_TRUE(csv.out.ends_with(",1," + c.csvValues + "\n")) << csv.out;
    const CommandResult text = RunCtl({"-p", sim.path(), "read"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The text format shows a dash where there is no value.
    const std::string shown = c.temperature.is_null() ? "-" : c.temperature.dump();
    // The spaces on both sides make it a whole column: " 0 " is not found inside 500, and " -5 "
    // does not match a reading of 5.
    EXPECT_NE(text.out.find(" " + shown + " "), std::string::npos) << text.out;
}

// A signed 16-bit register holds -5 as 65536 - 5 = 65531, so the first two cases must read alike.
// -1 is 65535, the mark for no value, and becomes null. The last case puts 65531 and 65534 into
// the unsigned registers, where they must stay large numbers while the temperature beside them is
// -2.
INSTANTIATE_TEST_SUITE_P(
    Served, CtlTemperatureTest,
    ::testing::Values(
        TemperatureCase{"MinusFive", "500,600,-5,45,1013", -5, "500,600,-5,45,1013"},
        TemperatureCase{"RawRegisterOfMinusFive", "500,600,65531,45,1013", -5,
                        "500,600,-5,45,1013"},
        TemperatureCase{"MinusForty", "500,600,-40,45,1013", -40, "500,600,-40,45,1013"},
        TemperatureCase{"MinusOneIsNoValue", "500,600,-1,45,1013", nullptr, "500,600,,45,1013"},
        TemperatureCase{"Zero", "500,600,0,45,1013", 0, "500,600,0,45,1013"},
        TemperatureCase{"OthersStayUnsigned", "65531,40000,-2,65534,1013", -2,
                        "65531,40000,-2,65534,1013"}),
    [](const auto& info) { return info.param.name; });

TEST(CtlSim, ATemperatureDriftingBelowZeroReadsBelowZero) {
    LoggedSim sim({"--temperature", "-10"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "poll", "-i", "0", "-n", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    int readings = 0;
    for (std::string line; std::getline(lines, line);) {
        const int t = nlohmann::json::parse(line)["temperature_c"].get<int>();
        // The temperature drifts, so each reading may lie up to 3 degrees from the -10 it started
        // at. A register read as unsigned would give a value above 65000 and fail the upper bound.
        EXPECT_GE(t, -13) << line;
        EXPECT_LE(t, -7) << line;
        ++readings;
    }
    EXPECT_EQ(readings, 5);
}

TEST(CtlSim, JsonErrorIsOneLineWithItsCategory) {
    LoggedSim sim({"--drop-every", "1"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "-r", "0", "read"});
    EXPECT_EQ(r.exitCode, 75);
    EXPECT_TRUE(r.out.empty());
    // All of standard error is parsed as one document, so any other text beside the error object
    // makes parse throw and the test fail.
    const auto j = nlohmann::json::parse(r.err);
    EXPECT_EQ(j["error"]["category"], "timeout");
    EXPECT_FALSE(j["error"]["message"].get<std::string>().empty());
}

TEST(CtlSim, UsageErrorInJsonModeIsJson) {
    // There is no port and no simulator: the unknown option ends the program first. The error
    // still follows the -f json that was given before it.
    const CommandResult r = RunCtl({"-f", "json", "read", "--no-such-option"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_EQ(nlohmann::json::parse(r.err)["error"]["category"], "usage");
}

TEST(CtlSim, ChangedAddressIsInForceAfterwards) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(RunCtl({"-p", sim.path(), "address", "set", "12"}).exitCode, 0);
    EXPECT_EQ(RunCtl({"-p", sim.path(), "-a", "12", "read"}).exitCode, 0);
    // The default station is 1, which nobody holds after the change, so the same read now times
    // out. No retry and a short timeout keep the wait small.
    EXPECT_EQ(RunCtl({"-p", sim.path(), "-r", "0", "-t", "100", "read"}).exitCode, 75);
}

TEST(CtlSim, AnAddressTakenOnTheBusIsRefusedAndBothStationsStayWhereTheyWere) {
    LoggedSim sim({"--address", "1-2"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-f", "json", "-a", "1", "address", "set", "2"});
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_EQ(nlohmann::json::parse(r.err)["error"]["category"], "verify");
    // Only the query at 2 went out: no change request.
    ASSERT_EQ(sim.Logged("rx").size(), 1U);
    // The frame is a Modbus read: station 02, function 03, first register 0000, 0005 registers. It
    // has the form of an ordinary reading, so asking whether the address is taken changes nothing
    // there.
    EXPECT_TRUE(sim.Logged("rx").front().starts_with("02 03 00 00 00 05"))
        << sim.Logged("rx").front();
    // Each address must still be answered by a station of that number. Had station 1 moved to 2,
    // the read at 1 would time out.
    for (const char* station : {"1", "2"}) {
        const CommandResult read = RunCtl({"-p", sim.path(), "-f", "json", "-a", station, "read"});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(nlohmann::json::parse(read.out)["station"], std::stoi(station));
    }
}

TEST(CtlSim, FramesPushedInActiveUploadAreNoAnswerAtTheNewAddress) {
    // Station 1 pushes a frame every 100 ms, more often than the check's 500 ms wait: each
    // check sees only pushes, so whether 7 is free stays unknown and nothing is changed.
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    // Row 2 sets the interval and row 1 = 2 turns the pushing on. In this order the 100 ms
    // interval is already in force when the first push goes out.
    ASSERT_EQ(RunCtl({"-p", sim.path(), "param", "set", "2", "1"}).exitCode, 0);
    ASSERT_EQ(RunCtl({"-p", sim.path(), "param", "set", "1", "2"}).exitCode, 0);
    const std::size_t before = sim.Logged("rx").size();
    const CommandResult r = RunCtl({"-p", sim.path(), "address", "set", "7"});
    EXPECT_EQ(r.exitCode, 65) << r.err;
    EXPECT_NE(r.err.find("站号 1 主动上传的帧"), std::string::npos) << r.err;
    // The pushes come from station 1, so the message must not claim that a station has answered at
    // 7.
    EXPECT_EQ(r.err.find("已有站点应答"), std::string::npos) << r.err;
    const std::vector<std::string> rx = sim.Logged("rx");
    // Without a new frame the loop below would check nothing and pass.
    ASSERT_GT(rx.size(), before);
    for (std::size_t i = before; i < rx.size(); ++i) {
        // Every frame is a read sent to station 7. A change request would go to the station's
        // current address and start with 01.
        EXPECT_TRUE(rx[i].starts_with("07 03 00 00 00 05")) << rx[i];
    }
}

// A value or a file is checked before the port is even opened: with a port that does not
// exist, a refused value still ends as a usage error, not as a missing port.
TEST(CtlSim, ARefusedValueOrFileStopsBeforeThePortOpens) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    std::ofstream(file) << R"({"format":"kt7604-parameters","version":1,"station":1,"time":"x",)"
                           R"("rows":[{"row":4,"value":1.5}]})";
    // Both commands try to give row 4 the value 1.5, one from the command line and one from a
    // file, and both must be refused with the same message about a whole number from 1 to 1000.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"param", "set", "4", "1.5"},
          std::vector<std::string>{"param", "load", file.string()}}) {
        std::vector<std::string> args{"-p", "/dev/kt7604-no-such-port"};
        args.insert(args.end(), command.begin(), command.end());
        const CommandResult r = RunCtl(args);
        // AMissingPortIsNamed below expects 74 for the same port name, so 64 shows that the value
        // was judged first.
        EXPECT_EQ(r.exitCode, 64) << r.err;
        EXPECT_NE(r.err.find("1..1000 之间的整数"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no-such-port"), std::string::npos) << r.err;
    }
}

TEST(CtlSim, CtrlCDuringPollEndsWithStatisticsAndSuccess) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    ChildProcess poll(CtlArgv({"-p", sim.path(), "-f", "csv", "poll", "-i", "50"}));
    ASSERT_TRUE(poll.started());
    // The heading has to be read first, so that the two lines after it are readings.
    ASSERT_EQ(poll.ReadLine(kCtlEnds),
              "time,station,illuminance_lx,co2_ppm,temperature_c,"
              "humidity_rh,pressure_hpa");
    // Lines arrive one by one, each flushed at once.
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    ASSERT_TRUE(poll.Signal(SIGINT));
    // An interrupt is the normal way to end a poll without -n, so the status is 0. The wait also
    // comes before the checks of standard error, because the statistics are written at the end.
    EXPECT_EQ(poll.Wait(kCtlEnds), 0);
    EXPECT_NE(poll.err().find("--- 统计 ---"), std::string::npos) << poll.err();
    EXPECT_NE(poll.err().find("超时 0"), std::string::npos) << poll.err();
    EXPECT_NE(poll.err().find("往返时间"), std::string::npos) << poll.err();
}

TEST(CtlSim, PollStatisticsInJsonCountEveryOutcome) {
    LoggedSim sim({"--drop-every", "2"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl(
        {"-p", sim.path(), "-f", "json", "-r", "0", "-t", "100", "poll", "-i", "0", "-n", "4"});
    // Ticks that time out are counted and do not make the poll fail.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two readings on stdout, two timeouts and the statistics on stderr.
    std::istringstream out(r.out);
    std::string line;
    int readings = 0;
    while (std::getline(out, line)) {
        EXPECT_TRUE(nlohmann::json::parse(line).contains("illuminance_lx"));
        ++readings;
    }
    // Every second reply is dropped and there are no retries, so of the four requests the first
    // and third are answered and the second and fourth time out.
    EXPECT_EQ(readings, 2);
    // Standard error also holds the two timeout lines. The inner rfind finds the last "statistics"
    // key and the outer one goes back to the brace that opens its object. The text is taken from
    // there to the end, so the statistics have to be the last thing written.
    const std::string last = r.err.substr(r.err.rfind('{', r.err.rfind("\"statistics\"")));
    const auto s = nlohmann::json::parse(last)["statistics"];
    EXPECT_EQ(s["sent"], 4);
    EXPECT_EQ(s["answered"], 2);
    EXPECT_EQ(s["timeouts"], 2);
    EXPECT_EQ(s["bad_replies"], 0);
    // The times differ on every run, so only their order is checked: min is not above median, and
    // p99 is not above max.
    EXPECT_LE(s["round_trip_ms"]["min"].get<double>(), s["round_trip_ms"]["median"].get<double>());
    EXPECT_LE(s["round_trip_ms"]["p99"].get<double>(), s["round_trip_ms"]["max"].get<double>());
}

TEST(CtlSim, RepliesSlowerThanTheIntervalAreCountedLateNotBunched) {
    // Every reply takes 150 ms, the interval is 100 ms: ticks fall due while exchanges run.
    LoggedSim sim({"--delay-ms", "150"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-f", "json", "poll", "-i", "100", "-n", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto s = StatisticsOf(r.err);
    EXPECT_EQ(s["sent"], 4);
    EXPECT_EQ(s["answered"], 4);
    // Exchanges begun at 0, 200 and 400 ms last past the ticks at 100, 300 and 500 ms, which gives
    // three late ticks. The last exchange or a slow machine may add more, so this is a lower
    // bound.
    EXPECT_GE(s["late"].get<int>(), 3);
    // Late ticks are not sent: one request per exchange, none queued up behind.
    EXPECT_EQ(sim.Logged("rx").size(), 4U);
}

TEST(CtlSim, ScanShowsProgressOnlyWhenStderrIsATerminal) {
    // The progress can only be seen on a terminal, and script(1) provides it. Where it is not
    // installed, the test is skipped and not failed.
    if (!std::filesystem::exists("/usr/bin/script")) {
        GTEST_SKIP() << "script(1) from bsdutils gives the program a terminal";
    }
    LoggedSim sim({"--address", "3"});
    ASSERT_TRUE(sim.ok());
    // script(1) takes the command as one shell string, so CtlArgv cannot be used and the same
    // locale settings are written out here.
    const std::string scan = "env -u LC_ALL -u LC_MESSAGES LANG=zh_CN.UTF-8 " +
                             std::string(KT7604CTL_PATH) + " -p " + sim.path() +
                             " scan --first 1 --last 4";
    // script(1) gives the program a terminal for its output and its errors.
    const CommandResult onTerminal =
        RunCommand({"/usr/bin/script", "-qec", scan, "/dev/null"}, kCtlEnds);
    // The -e option makes script(1) end with the status of the program it ran. Output and errors
    // share the terminal, so both are in out.
    ASSERT_EQ(onTerminal.exitCode, 0) << onTerminal.out;
    // The carriage return takes the cursor back to the start of the line, so that each step
    // overwrites the one before. 4/4 is the step for the last address of the range.
    EXPECT_NE(onTerminal.out.find("\r扫描 4/4"), std::string::npos) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("站号 3"), std::string::npos) << onTerminal.out;

    const CommandResult piped = RunCtl({"-p", sim.path(), "scan", "--first", "1", "--last", "4"});
    ASSERT_EQ(piped.exitCode, 0);
    // The exact comparison leaves no room for progress text on standard output, and the next line
    // checks the same for standard error.
    EXPECT_EQ(piped.out, "站号 3\n");
    EXPECT_TRUE(piped.err.empty()) << piped.err;
}

// The simulator in active-upload mode (row 1 = 2) pushing every 100 ms (row 2 = 1), from the
// start: its state file holds the rows.
std::vector<std::string> PushingSim(const TempDir& dir) {
    // The state file is in the caller's directory, so the caller's TempDir must outlive the
    // simulator. The tests declare it first for this reason.
    const std::filesystem::path state = dir.path() / "sim.state";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the simulator is started with it.
    std::ofstream(state) << "address=4\nrow0=10000\nrow1=2\nrow2=1\n"
                            "row3=500\nrow4=500\nrow5=500\nrow6=500\nrow7=500\n";
    // Fixed measurements make all pushed frames carry the same values, so a test need not know
    // which push the monitor saw first.
    return {"--state", state.string(), "--measurements", "321,654,21,43,1002"};
}

// Register k of a pushed frame as the simulator logged it ("04 03 0A 01 41 ...").
int LoggedRegister(const std::string& frame, int k) {
    // In the log each byte takes two hex digits and a space, so byte i starts at character 3 * i.
    // Bytes 0 to 2 are station, function and byte count, and register k follows at 3 + 2k, high
    // byte first. In the frame above, register 0 is 01 41, which is 1 * 256 + 65 = 321.
    const auto byte = [&frame](int i) { return std::stoi(frame.substr(3 * i, 2), nullptr, 16); };
    return byte(3 + 2 * k) * 256 + byte(4 + 2 * k);
}

TEST(CtlSim, MonitorDecodesTheFramesTheSensorPushes) {
    TempDir dir;
    LoggedSim sim(PushingSim(dir));
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "monitor", "-n", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("正在监听"), std::string::npos) << r.err;

    const std::vector<std::string> pushed = sim.Logged("push");
    // At least three, because the simulator pushes on its own clock and may have sent frames
    // before the monitor listened or after it ended.
    ASSERT_GE(pushed.size(), 3U);
    // In the order of the registers in the frame, so that the index k below fits both.
    const char* keys[] = {"illuminance_lx", "co2_ppm", "temperature_c", "humidity_rh",
                          "pressure_hpa"};
    std::istringstream out(r.out);
    std::string line;
    int readings = 0;
    while (std::getline(out, line)) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(IsIsoTimeWithMillis(j["time"].get<std::string>())) << j["time"];
        EXPECT_EQ(j["station"], 4);
        for (int k = 0; k < 5; ++k) {
            // The last push can stand for all of them, since the measurements are fixed.
            EXPECT_EQ(j[keys[k]], LoggedRegister(pushed.back(), k)) << keys[k];
        }
        ++readings;
    }
    EXPECT_EQ(readings, 3);
    const auto s = StatisticsOf(r.err);
    EXPECT_EQ(s["frames"], 3);
    EXPECT_EQ(s["skipped_bytes"], 0);
    EXPECT_EQ(s["corrupt_frames"], 0);
    // Listening sends nothing.
    EXPECT_TRUE(sim.Logged("rx").empty());
}

TEST(CtlSim, MonitorSkipsStrayBytesAndCorruptPushesAndKeepsSync) {
    // Every second push comes with the stray bytes 00 FF 5A before it and its check code
    // broken: the monitor sees clean and damaged frames in turn, from wherever it starts.
    TempDir dir;
    std::vector<std::string> options = PushingSim(dir);
    // Both faults fall on every second push and are counted over the same pushes, so one push gets
    // both of them and the next one is clean.
    options.insert(options.end(), {"--fault-pushes", "--stray-every", "2", "--bad-crc-every", "2"});
    LoggedSim sim(options);
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-f", "json", "monitor", "-n", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int readings = 0;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["station"], 4);
        // A damaged frame must not be shown as a reading, so each line has the served values.
        EXPECT_EQ(j["illuminance_lx"], 321);
        EXPECT_EQ(j["pressure_hpa"], 1002);
        ++readings;
    }
    EXPECT_EQ(readings, 3);
    // The simulator's log has the damaged pushes as they went out.
    int damaged = 0;
    for (const std::string& push : sim.Logged("push")) {
        damaged += push.starts_with("00 FF 5A ") ? 1 : 0;
    }
    // Makes sure the faults really went out, so that the counts below are not met by a clean line.
    ASSERT_GE(damaged, 2);
    const auto s = StatisticsOf(r.err);
    const std::size_t corrupt = s["corrupt_frames"];
    // Three clean frames with two or three damaged ones between and before them.
    EXPECT_EQ(s["frames"], 3);
    // Clean and damaged frames alternate and the monitor ends at the third clean one. If it starts
    // with a clean frame, two damaged ones lie between; if it starts with a damaged one, there are
    // three. At 3 + 15 = 18 bytes each, that is 36 or 54 skipped bytes.
    EXPECT_GE(corrupt, 2U);
    EXPECT_LE(corrupt, 3U);
    // Each damaged push: three stray bytes and the fifteen of the frame, all skipped.
    EXPECT_EQ(s["skipped_bytes"], 18 * corrupt);
}

TEST(CtlSim, MonitorInTextAndCsvAndCtrlC) {
    TempDir dir;
    LoggedSim sim(PushingSim(dir));
    ASSERT_TRUE(sim.ok());
    const CommandResult csv = RunCtl({"-p", sim.path(), "-f", "csv", "monitor", "-n", "2"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    std::istringstream rows(csv.out);
    std::string row;
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row, "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(std::getline(rows, row));
        EXPECT_TRUE(row.ends_with(",4,321,654,21,43,1002")) << row;
    }
    // After the heading and the two rows nothing may follow: -n 2 ends the output exactly there.
    EXPECT_FALSE(std::getline(rows, row)) << row;

    // This monitor has no -n and runs until the signal below, so it is started as a child and read
    // line by line.
    ChildProcess text(CtlArgv({"-p", sim.path(), "monitor"}));
    ASSERT_TRUE(text.started());
    ASSERT_EQ(text.ReadLine(kCtlEnds),
              "时间                           站号  光照度(lux)  CO2(ppm)  温度(℃)  湿度(%RH)  "
              "大气气压(hPa)");
    const std::optional<std::string> reading = text.ReadLine(kCtlEnds);
    ASSERT_TRUE(reading.has_value());
    // The values are aligned to the right under their headings by width on the screen, where a
    // Chinese character takes two columns. 光照度(lux) is 3 * 2 + 5 = 11 columns wide, and with the
    // gap of two the number 321 has ten spaces in front of it.
    EXPECT_TRUE(
        reading->ends_with("     4          321       654       21         43           1002"))
        << *reading;
    ASSERT_TRUE(text.Signal(SIGINT));
    // As with poll, an interrupt is a normal end, and the summary of skipped bytes and damaged
    // frames is still written.
    EXPECT_EQ(text.Wait(kCtlEnds), 0);
    EXPECT_NE(text.err().find("跳过字节 0，损坏帧 0"), std::string::npos) << text.err();
}

TEST(CtlSim, AMissingPortIsNamed) {
    const CommandResult r = RunCtl({"-p", "/dev/kt7604-no-such-port", "read"});
    EXPECT_EQ(r.exitCode, 74);
    EXPECT_NE(r.err.find("/dev/kt7604-no-such-port：设备不存在"), std::string::npos) << r.err;
}

TEST(CtlSim, APortLostDuringPollEndsWithThePortStatus) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    ChildProcess poll(CtlArgv({"-p", sim.path(), "-r", "0", "-t", "100", "poll", "-i", "50"}));
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    // The first line is the heading and this one is a reading, so the port is open and working
    // when the simulator is killed.
    ASSERT_TRUE(poll.ReadLine(kCtlEnds).has_value());
    sim.Kill();
    // The same status as for a port that was never there. A lost port must end the poll at once,
    // where a mere timeout would let it go on.
    EXPECT_EQ(poll.Wait(kCtlEnds), 74);
    EXPECT_NE(poll.err().find("已断开"), std::string::npos) << poll.err();
    // The statistics gathered up to the loss are still written, as after an interrupt.
    EXPECT_NE(poll.err().find("--- 统计 ---"), std::string::npos) << poll.err();
}

}  // namespace
}  // namespace kt7604::testing
