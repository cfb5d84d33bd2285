// kt7604ctl over a whole bus: a range of stations read, polled and set in turn, a sensor found
// by rate and address, and doctor's cause for each fault the simulator can put on the line.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// The station byte of each request the simulator heard.
std::vector<int> StationsAsked(LoggedSim& sim) {
    std::vector<int> stations;
    // A logged request is hex text with the station first, so "02 03 ..." gives 2 and "FA ..."
    // gives 250. Resends and read-backs each add an entry of their own.
    for (const std::string& rx : sim.Logged("rx")) {
        stations.push_back(std::stoi(rx.substr(0, 2), nullptr, 16));
    }
    return stations;
}

// A parameter file of station 1 in `dir`: rows 4 and 7, which differ from a new station's.
std::string StationOneFile(const TempDir& dir) {
    const std::string file = (dir.path() / "p.json").string();
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before a command reads it.
    std::ofstream(file) << R"({"format":"kt7604-parameters","version":1,"station":1,"time":"x",)"
                           R"("rows":[{"row":4,"value":321},{"row":7,"value":123}]})";
    return file;
}

TEST(CtlRange, EachStationInTurnAndTheSilentOneReportedAsAJsonLine) {
    // A silent station still hears and logs its requests, so station 3 shows up in the log
    // although it gives no reading.
    LoggedSim sim({"--address", "1-4", "--silent", "3"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-a", "1-4", "-t", "100", "-r", "0", "-f", "json", "read"});
    EXPECT_EQ(r.exitCode, 75) << r.err;  // not all answered: a single silent station's status
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 4U) << r.out;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i]["station"], static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(lines[0].contains("co2_ppm"));
    EXPECT_EQ(lines[2]["fault"]["category"], "timeout");
    EXPECT_FALSE(lines[2].contains("co2_ppm"));
    EXPECT_TRUE(lines[3].contains("co2_ppm"));
    // Station 3 appears once: with -r 0 a timeout leads to no second request.
    EXPECT_EQ(StationsAsked(sim), (std::vector<int>{1, 2, 3, 4}));
}

TEST(CtlRange, TextIsOneTableAndTheFaultGoesToStderr) {
    LoggedSim sim({"--address", "1-3", "--silent", "2"});
    ASSERT_TRUE(sim.ok());
    // Without -f json the readings and the faults part ways: the table on stdout holds stations 1
    // and 3, and station 2 is told of on stderr, with a closing count of those that answered.
    const CommandResult r = RunCtl({"-p", sim.path(), "-a", "1,2,3", "-t", "100", "read"});
    EXPECT_EQ(r.exitCode, 75) << r.err;
    // A header and the two stations that answered.
    std::istringstream out(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(out, line);) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 3U) << r.out;
    EXPECT_NE(rows[0].find("站号"), std::string::npos);
    EXPECT_NE(r.err.find("站号 2 无应答"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 个站号中只有 2 个应答"), std::string::npos) << r.err;
}

TEST(CtlRange, AllAnsweringIsSuccess) {
    LoggedSim sim({"--address", "1-8"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-a", "2,5-7", "-f", "csv", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The range is expanded in place, so "2,5-7" gives four requests, and stations 3 and 4 on the
    // same bus are left alone.
    EXPECT_EQ(StationsAsked(sim), (std::vector<int>{2, 5, 6, 7}));
}

// A list that -a refuses, with a piece of the message it must give. The pieces are Chinese, the
// language RunCtl's messages are expected in here.
struct RefusedList {
    std::string name;
    std::string list;
    std::string says;
    friend void PrintTo(const RefusedList& c, std::ostream* os) { *os << c.name; }
};

class CtlRangeRefused : public ::testing::TestWithParam<RefusedList> {};

TEST_P(CtlRangeRefused, IsAUsageErrorAndSendsNothing) {
    LoggedSim sim({"--address", "1-8"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-a", GetParam().list, "read"});
    EXPECT_EQ(r.exitCode, 64) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    // The list is checked as a whole before the first request: "1-3,2" goes wrong at its last
    // item, and still station 1 is not asked.
    EXPECT_TRUE(sim.Logged("rx").empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, CtlRangeRefused,
                         ::testing::Values(RefusedList{"Backwards", "8-1", "写反了"},
                                           RefusedList{"EmptyRange", "3-", "空项"},
                                           RefusedList{"EmptyItem", "1,,3", "空项"},
                                           RefusedList{"BeyondTheLast", "240-248", "1..247"},
                                           RefusedList{"Hex", "0x3", "十进制"},
                                           RefusedList{"Repeated", "1-3,2", "两次"}),
                         [](const auto& info) { return info.param.name; });

// Each command given a list in -a: one that speaks to a station speaks to each of the list in
// turn; one that has no use for a list refuses it as a usage error, in the language spoken,
// and sends nothing, rather than take one station of it.
struct ListCase {
    std::string name;
    std::string list;                  // -a
    std::vector<std::string> command;  // FILE stands for a parameter file
    int exitCode;
    std::vector<int> asked;  // the stations the requests went to, in turn (repeats folded)
    std::string lang = "zh_CN.UTF-8";
    // Giving this text also turns on the other checks of a refusal: the message quotes the list as
    // typed, and stdout stays empty.
    std::string says = {};  // for a refusal
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class CtlCommandOverAList : public ::testing::TestWithParam<ListCase> {};

TEST_P(CtlCommandOverAList, GoesOverTheListOrRefusesIt) {
    const ListCase& c = GetParam();
    LoggedSim sim({"--address", "1-3"});
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::string file = StationOneFile(dir);
    std::vector<std::string> args{"-p", sim.path(), "-a", c.list, "-t", "200"};
    for (const std::string& word : c.command) {
        // FILE becomes a path in this test's own directory. param load reads the file made above,
        // and param save writes to the same path.
        args.push_back(word == "FILE" ? file : word);
    }
    const CommandResult r = RunCtlUnder(c.lang, args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    std::vector<int> asked;
    // Neighbouring repeats become one: param set writes a station and reads it back, so 1, 1, 3, 3
    // folds to 1, 3. Poll's 1, 3, 1, 3 stays as it is, and so the order of the rounds is still
    // checked.
    for (const int station : StationsAsked(sim)) {
        if (asked.empty() || asked.back() != station) {
            asked.push_back(station);
        }
    }
    EXPECT_EQ(asked, c.asked);
    if (!c.says.empty()) {
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.list), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

const std::string kEnglish = "en_US.UTF-8";

// With poll and doctor, -n counts rounds and not requests, so two stations and -n 2 give 1, 3, 1,
// 3. ParamLoadFrom sends station 1's rows from the file to 2 and 3, and station 1 itself is not
// asked. ScanWithOneStation follows --first and --last instead of -a, and AddressGetWithOneStation
// asks address 0xFA, not station 2.
INSTANTIATE_TEST_SUITE_P(
    Commands, CtlCommandOverAList,
    ::testing::Values(
        ListCase{"Read", "1,3", {"read"}, 0, {1, 3}},
        ListCase{"ReadARange", "1-3", {"read"}, 0, {1, 2, 3}},
        ListCase{"Poll", "1,3", {"poll", "-i", "0", "-n", "2"}, 0, {1, 3, 1, 3}},
        ListCase{"ParamGet", "1,3", {"param", "get", "4"}, 0, {1, 3}},
        ListCase{"ParamGetAMix", "3,1-2", {"param", "get", "4"}, 0, {3, 1, 2}},
        ListCase{"ParamSet", "1,3", {"param", "set", "4", "600"}, 0, {1, 3}},
        ListCase{"ParamSave", "1,3", {"param", "save", "FILE"}, 0, {1, 3}},
        ListCase{"ParamLoadFrom", "2-3", {"param", "load", "--from", "1", "FILE"}, 0, {2, 3}},
        ListCase{"Doctor", "1,3", {"doctor", "-n", "2"}, 0, {1, 3, 1, 3}},
        ListCase{
            "AddressSet", "1,3", {"address", "set", "9"}, 64, {}, "zh_CN.UTF-8", "address set"},
        ListCase{"AddressGet", "1-3", {"address", "get"}, 64, {}, "zh_CN.UTF-8", "唯一一个传感器"},
        ListCase{"Scan", "1,3", {"scan"}, 64, {}, "zh_CN.UTF-8", "--first 和 --last"},
        ListCase{"Monitor", "1,3", {"monitor"}, 64, {}, "zh_CN.UTF-8", "monitor 不发送请求"},
        ListCase{"Find", "2-3", {"find"}, 64, {}, "zh_CN.UTF-8", "find 自己逐个尝试"},
        ListCase{"ScanInEnglish", "1,3", {"scan"}, 64, {}, kEnglish, "--first and --last"},
        ListCase{"MonitorInEnglish", "1-2", {"monitor"}, 64, {}, kEnglish, "every station pushes"},
        ListCase{
            "AddressGetInEnglish", "1,3", {"address", "get"}, 64, {}, kEnglish, "the only sensor"},
        // One station is no list: these go on as ever.
        ListCase{"ScanWithOneStation", "2", {"scan", "--first", "1", "--last", "3"}, 0, {1, 2, 3}},
        ListCase{"AddressGetWithOneStation", "2", {"address", "get"}, 0, {0xFA}}),
    [](const auto& info) { return info.param.name; });

TEST(CtlRange, PollGoesRoundRobin) {
    LoggedSim sim({"--address", "1-3"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-a", "1-3", "-f", "json", "poll", "-i", "0", "-n", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> shown;
    for (const nlohmann::json& j : JsonLines(r.out)) {
        shown.push_back(j["station"]);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(StationsAsked(sim), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    // The statistics are one total for the range, 2 rounds of 3 stations, and go to stderr, away
    // from the JSON lines.
    EXPECT_EQ(StatisticsOf(r.err)["sent"], 6);
}

// poll over a range with --count: a station that fails has its fault line in its turn, and
// the status is a failure's only when a station never answered in all the rounds.
struct PollRangeCase {
    std::string name;
    std::vector<std::string> simOptions;  // besides --address 1-2
    int exitCode;
    std::vector<bool> faulted;  // each line of stations 1, 2, 1, 2, 1, 2: a fault line
    friend void PrintTo(const PollRangeCase& c, std::ostream* os) { *os << c.name; }
};

class CtlPollRange : public ::testing::TestWithParam<PollRangeCase> {};

TEST_P(CtlPollRange, EachStationsFailureInItsTurnAndTheStatusAtTheEnd) {
    const PollRangeCase& c = GetParam();
    std::vector<std::string> options = {"--address", "1-2"};
    options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
    LoggedSim sim(options);
    ASSERT_TRUE(sim.ok());
    // -r 0 matters to the counting: a resend would shift which reply is the third on the line, and
    // the expected fault lines with it.
    const CommandResult r = RunCtl({"-p", sim.path(), "-a", "1-2", "-t", "100", "-r", "0", "-f",
                                    "json", "poll", "-i", "0", "-n", "3"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::vector<int> shown;
    std::vector<bool> faulted;
    for (const nlohmann::json& j : JsonLines(r.out)) {
        shown.push_back(j["station"]);
        faulted.push_back(j.contains("fault"));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(faulted, c.faulted) << r.out;
    // Compares two booleans: the summary has to be there when the status is a failure's and has to
    // be missing when it is 0.
    EXPECT_EQ(r.err.find("2 个站号中只有 1 个应答") != std::string::npos, c.exitCode != 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Rounds, CtlPollRange,
                         ::testing::Values(PollRangeCase{"OneStationNeverAnswers",
                                                         {"--silent", "2"},
                                                         75,
                                                         {false, true, false, true, false, true}},
                                           // The third reply of the line lost, and the sixth:
                                           // station 2 answered in between.
                                           PollRangeCase{"AStationThatAnsweredOnceIsNoFailure",
                                                         {"--drop-every", "3"},
                                                         0,
                                                         {false, false, true, false, false, true}}),
                         [](const auto& info) { return info.param.name; });

TEST(CtlRange, ParamSetWritesAndReadsBackEachStation) {
    LoggedSim sim({"--address", "1-3"});
    ASSERT_TRUE(sim.ok());
    const CommandResult set =
        RunCtl({"-p", sim.path(), "-a", "1-3", "-f", "csv", "param", "set", "4", "600"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "station,row,value\n1,4,600\n2,4,600\n3,4,600\n");
    std::vector<std::string> functions;
    for (const std::string& rx : sim.Logged("rx")) {
        // The first five characters are the station and the Modbus function code: 06 writes one
        // register, 03 reads registers. The expected order shows that a station is written and
        // read back before the next one is touched.
        functions.push_back(rx.substr(0, 5));
    }
    EXPECT_EQ(functions,
              (std::vector<std::string>{"01 06", "01 03", "02 06", "02 03", "03 06", "03 03"}));
    // A separate run, so the 600 comes from the stations and not from anything the first command
    // remembered.
    const CommandResult get =
        RunCtl({"-p", sim.path(), "-a", "1-3", "-f", "json", "param", "get", "4"});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    const std::vector<nlohmann::json> rows = JsonLines(get.out);
    ASSERT_EQ(rows.size(), 3U);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["station"], static_cast<int>(i) + 1);
        EXPECT_EQ(rows[i]["value"], 600);
    }
}

// doctor against each fault the simulator can put on a bus of four: the cause it names first
// and the exit status.
struct DoctorCase {
    std::string name;
    std::vector<std::string> simOptions;
    // May name stations that the simulator does not have, as "10-11" does on a bus of 1 to 4.
    std::string list;
    std::string cause;  // empty: clean
    std::vector<int> stations;
    int exitCode;
    friend void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }
};

class CtlDoctor : public ::testing::TestWithParam<DoctorCase> {};

TEST_P(CtlDoctor, NamesTheCauseOfTheFault) {
    const DoctorCase& c = GetParam();
    std::vector<std::string> options = {"--address", "1-4"};
    options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
    LoggedSim sim(options);
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl(
        {"-p", sim.path(), "-a", c.list, "-t", "100", "-f", "json", "doctor", "--count", "8"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    // The last line carries the diagnosis, as an array; the lines before it are the stations'
    // counts.
    const nlohmann::json& diagnosis = lines.back()["diagnosis"];
    ASSERT_TRUE(diagnosis.is_array()) << r.out;
    if (c.cause.empty()) {
        EXPECT_TRUE(diagnosis.empty()) << r.out;
        // Stopping at i + 1 < size leaves out the last line, which is the diagnosis. On a clean
        // bus all 8 polls of a station are answered.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_EQ(lines[i]["answers"], 8);
        }
        return;
    }
    ASSERT_FALSE(diagnosis.empty()) << r.out;
    // Only the first entry is checked, the likeliest cause; entries after it do not matter to the
    // test.
    EXPECT_EQ(diagnosis[0]["cause"], c.cause) << r.out;
    EXPECT_EQ(diagnosis[0]["stations"], nlohmann::json(c.stations)) << r.out;
    EXPECT_FALSE(diagnosis[0]["message"].get<std::string>().empty());
}

// Which stations are named follows from counting replies along the line. With 4 stations in turn,
// a fault in every 4th reply falls on station 4 each time, so it alone is listed. Every 3rd reply
// is number 3, 6, 9, 12, from stations 3, 2, 1, 4, and every 5th is from 1, 2, 3, 4 in turn, so
// all four are listed. A bus where nothing answers gives 75, as a timeout does elsewhere, and the
// other faults give 65.
INSTANTIATE_TEST_SUITE_P(
    Faults, CtlDoctor,
    ::testing::Values(
        DoctorCase{"Clean", {}, "1-4", "", {}, 0},
        DoctorCase{"CheckCodeErrors", {"--bad-crc-every", "3"}, "1-4", "noise", {1, 2, 3, 4}, 65},
        DoctorCase{"StrayBytes", {"--stray-every", "4"}, "1-4", "noise", {4}, 65},
        DoctorCase{
            "RepliesLostHereAndThere", {"--drop-every", "5"}, "1-4", "noise", {1, 2, 3, 4}, 65},
        DoctorCase{"OneStationDead", {"--silent", "3"}, "1-4", "station_silent", {3}, 65},
        DoctorCase{"TwoSensorsAtOneAddress", {"--twin", "2"}, "1-4", "two_at_one_address", {2}, 65},
        DoctorCase{"RepliesFromAnotherStation",
                   {"--wrong-station-every", "4"},
                   "1-4",
                   "two_at_one_address",
                   {4},
                   65},
        DoctorCase{"CutShort", {"--short-every", "3"}, "1-4", "cut_short", {1, 2, 3, 4}, 65},
        DoctorCase{"NothingAnswers", {}, "10-11", "nothing_answers", {10, 11}, 75}),
    [](const auto& info) { return info.param.name; });

TEST(CtlDoctor, TextNamesTheCauseInTheTechniciansWords) {
    LoggedSim sim({"--address", "1-2", "--silent", "2"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-a", "1-2", "-t", "100", "doctor", "-n", "3"});
    EXPECT_EQ(r.exitCode, 65) << r.err;
    EXPECT_NE(r.out.find("最可能的原因：站号 2 无应答"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("地址、接线和供电"), std::string::npos) << r.out;
    // Three rounds of the two, in turn (the silent station hears and logs its queries).
    EXPECT_EQ(StationsAsked(sim), (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST(CtlDoctor, CtrlCReportsWhatWasCountedSoFar) {
    LoggedSim sim({"--address", "1-2", "--silent", "2"});
    ASSERT_TRUE(sim.ok());
    // With up to 100 ms lost on station 2 in each round, 100000 rounds would take nearly three
    // hours, so the end has to come from the signal.
    ChildProcess ctl(CtlArgv(
        {"-p", sim.path(), "-a", "1-2", "-t", "100", "-f", "json", "doctor", "--count", "100000"}));
    ASSERT_TRUE(ctl.started());
    // Station 2 heard its query: the first round is under way.
    ASSERT_TRUE(sim.WaitForLogged(" rx 02 03"));
    // Station 2 is asked after station 1 has had its turn, so by now station 1 has at least one
    // answer to report.
    ASSERT_TRUE(ctl.Signal(SIGINT));
    EXPECT_EQ(ctl.Wait(kCtlEnds), 65);
    const std::vector<nlohmann::json> lines = JsonLines(ctl.out());
    // Two station lines and the diagnosis: the report has its full form after an early stop.
    ASSERT_EQ(lines.size(), 3U) << ctl.out();
    EXPECT_EQ(lines[0]["station"], 1);
    EXPECT_GE(lines[0]["answers"].get<int>(), 1);
    EXPECT_LT(lines[0]["polls"].get<int>(), 100000);
    EXPECT_EQ(lines[2]["diagnosis"][0]["cause"], "station_silent");
}

TEST(CtlFind, TheLinesRateFirstThenTheFactoryRate) {
    // The sensor listens at 9600 only; the line is set to 19200, tried first in vain.
    LoggedSim sim({"--baud", "9600", "--address", "17"});
    ASSERT_TRUE(sim.ok());
    // The pass at 19200 finds nothing, and each address tried there costs a whole wait, so -t is
    // small.
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-b", "19200", "-t", "10", "-f", "json", "find"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<nlohmann::json> found = JsonLines(r.out);
    ASSERT_EQ(found.size(), 1U) << r.out;
    EXPECT_EQ(found[0]["station"], 17);
    EXPECT_EQ(found[0]["baud"], 9600);
    // At 9600: the factory address first, then 2 up to 17, where it stopped.
    std::vector<int> expected{1};
    for (int s = 2; s <= 17; ++s) {
        expected.push_back(s);
    }
    // The simulator logs nothing of the requests sent at 19200, so the log holds the 17 of the
    // pass at 9600 and no more.
    EXPECT_EQ(StationsAsked(sim), expected);
}

TEST(CtlFind, AtTheLinesOwnRateTheFactoryAddressIsAskedFirst) {
    // No --address is given; the simulator then answers as station 1, which is the factory
    // address.
    LoggedSim sim({"--baud", "19200"});
    ASSERT_TRUE(sim.ok());
    const CommandResult r = RunCtl({"-p", sim.path(), "-b", "19200", "-f", "csv", "find"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "station,baud\n1,19200\n");
    // A single request: the factory address leads the pass and its answer ends the search.
    EXPECT_EQ(StationsAsked(sim), (std::vector<int>{1}));
}

// Over a Modbus TCP gateway the rate is the gateway's: one pass over the addresses.
class CtlFindOnTheNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // The simulator prints the address it got as its first line, which the next step reads.
        sim_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            KT7604_SIM_PATH, "--listen", "tcp://127.0.0.1:0", "--address", "3,200"});
        ASSERT_TRUE(sim_->started());
        // No line within the wait gives an empty string, which the check below turns into a
        // failure; a fatal failure in SetUp keeps the test body from running.
        port_ = sim_->ReadLine(kCtlEnds).value_or("");
        ASSERT_FALSE(port_.empty());
    }
    // Started anew for each test and held by the fixture, since the address in port_ is of use
    // only while this process runs.
    std::unique_ptr<ChildProcess> sim_;
    std::string port_;
};

TEST_F(CtlFindOnTheNetwork, AllFindsEveryStation) {
    const CommandResult r = RunCtl({"-p", port_, "-t", "10", "-f", "csv", "find", "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --all the search goes on past station 3 to 200. Each is listed once, under 9600, as
    // there is no second pass at another rate.
    EXPECT_EQ(r.out, "station,baud\n3,9600\n200,9600\n");
}

TEST_F(CtlFindOnTheNetwork, CtrlCGivesWhatWasFoundSoFar) {
    ChildProcess ctl(CtlArgv({"-p", port_, "-t", "20", "-f", "csv", "find", "--all"}));
    ASSERT_TRUE(ctl.started());
    ASSERT_EQ(ctl.ReadLine(kCtlEnds), "station,baud");
    // This row has to arrive before the signal goes out, so that something has been found by then;
    // the status is 0 for that reason, although the search is interrupted.
    ASSERT_EQ(ctl.ReadLine(kCtlEnds), "3,9600");
    ASSERT_TRUE(ctl.Signal(SIGINT));
    EXPECT_EQ(ctl.Wait(kCtlEnds), 0);
}

TEST(CtlFindNone, NoSensorIsTheNoAnswerStatus) {
    // Station 5 is there but silent, so the search has to run through the addresses to the end and
    // come back with nothing.
    ChildProcess sim(
        {KT7604_SIM_PATH, "--listen", "tcp://127.0.0.1:0", "--address", "5", "--silent", "5"});
    ASSERT_TRUE(sim.started());
    const std::string port = sim.ReadLine(kCtlEnds).value_or("");
    ASSERT_FALSE(port.empty());
    const CommandResult r = RunCtl({"-p", port, "-t", "5", "find"});
    EXPECT_EQ(r.exitCode, 75) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("未找到传感器"), std::string::npos) << r.err;
}

TEST(CtlRangeFile, OneFileHoldsEachStationsRowsAndLoadsBackWhereEachBelongs) {
    LoggedSim sim({"--address", "1-3"});
    ASSERT_TRUE(sim.ok());
    // Stations 1 and 3 each get a value of their own in a different row and station 2 stays as it
    // was, so a mix-up of stations shows in the file.
    ASSERT_EQ(RunCtl({"-p", sim.path(), "-a", "1", "param", "set", "4", "101"}).exitCode, 0);
    ASSERT_EQ(RunCtl({"-p", sim.path(), "-a", "3", "param", "set", "7", "303"}).exitCode, 0);
    TempDir dir;
    const std::string file = (dir.path() / "bus.json").string();
    const CommandResult save = RunCtl({"-p", sim.path(), "-a", "1-3", "param", "save", file});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    std::ifstream in(file);
    const auto saved = nlohmann::json::parse(in);
    // A file for several stations is version 2, with a stations array; the one-station file that
    // StationOneFile writes is version 1 and has its rows at the top.
    EXPECT_EQ(saved["version"], 2);
    ASSERT_EQ(saved["stations"].size(), 3U);
    EXPECT_EQ(saved["stations"][0]["station"], 1);
    // The array index equals the row number here: a saved station lists its rows from 0 up.
    EXPECT_EQ(saved["stations"][0]["rows"][4]["value"], 101);
    EXPECT_EQ(saved["stations"][2]["rows"][7]["value"], 303);

    // Every station changed away, then the file loaded: each gets its own rows back.
    ASSERT_EQ(RunCtl({"-p", sim.path(), "-a", "1-3", "param", "set", "4", "555"}).exitCode, 0);
    // Rows 4 and 7 now read 555 on all three stations, so a value still at 555 below would be one
    // the load did not restore.
    ASSERT_EQ(RunCtl({"-p", sim.path(), "-a", "1-3", "param", "set", "7", "555"}).exitCode, 0);
    const CommandResult load =
        RunCtl({"-p", sim.path(), "-a", "1-3", "-f", "json", "param", "load", file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(RowsOf(sim.path(), 1)[4], 101);
    // 500 is what rows 4 and 7 held where no command had set them before the save; the load brings
    // back such untouched values too and not just 101 and 303.
    EXPECT_EQ(RowsOf(sim.path(), 1)[7], 500);
    EXPECT_EQ(RowsOf(sim.path(), 2)[4], 500);
    EXPECT_EQ(RowsOf(sim.path(), 3)[7], 303);
    // Each change line names its station.
    for (const nlohmann::json& change : JsonLines(load.out)) {
        EXPECT_TRUE(change.contains("station")) << change;
    }
}

TEST(CtlRangeFile, FromClonesOneStationsRowsOntoEveryStation) {
    LoggedSim sim({"--address", "1-4"});
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(RunCtl({"-p", sim.path(), "-a", "1", "param", "set", "5", "123"}).exitCode, 0);
    TempDir dir;
    const std::string file = (dir.path() / "one.json").string();
    ASSERT_EQ(RunCtl({"-p", sim.path(), "-a", "1", "param", "save", file}).exitCode, 0);
    // --from picks whose rows to read from the file and -a says where they go, so station 1 need
    // not be in the list.
    const CommandResult load =
        RunCtl({"-p", sim.path(), "-a", "2-4", "param", "load", "--from", "1", file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    for (int s = 2; s <= 4; ++s) {
        EXPECT_EQ(RowsOf(sim.path(), s)[5], 123) << s;
    }
    // Without --from, the one-station file goes to the station it names only.
    const CommandResult none = RunCtl({"-p", sim.path(), "-a", "2-4", "param", "load", file});
    // The file holds station 1, which is not in 2-4. That is a usage error and not a load of
    // nothing, and the message points to --from.
    EXPECT_EQ(none.exitCode, 64) << none.err;
    EXPECT_NE(none.err.find("--from"), std::string::npos) << none.err;
    // --from a station the file does not hold sends nothing.
    const std::size_t before = sim.Logged("rx").size();
    const CommandResult wrong =
        RunCtl({"-p", sim.path(), "-a", "2-4", "param", "load", "--from", "9", file});
    EXPECT_EQ(wrong.exitCode, 64) << wrong.err;
    // The log already holds the requests of the commands above, so the counts before and after are
    // compared instead of testing for empty.
    EXPECT_EQ(sim.Logged("rx").size(), before);
}

TEST(CtlRangeFile, ASilentStationIsLeftOutOfTheFileAndNamed) {
    LoggedSim sim({"--address", "1-3", "--silent", "2"});
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::string file = (dir.path() / "bus.json").string();
    const CommandResult save =
        RunCtl({"-p", sim.path(), "-a", "1-3", "-t", "100", "-r", "0", "param", "save", file});
    // The status is a failure's, yet the file is written with the stations that did answer.
    EXPECT_EQ(save.exitCode, 75) << save.err;
    EXPECT_NE(save.err.find("站号 2"), std::string::npos) << save.err;
    std::ifstream in(file);
    const auto saved = nlohmann::json::parse(in);
    ASSERT_EQ(saved["stations"].size(), 2U);
    EXPECT_EQ(saved["stations"][0]["station"], 1);
    // Positions follow the stations saved and not the list: station 3 moves up to index 1.
    EXPECT_EQ(saved["stations"][1]["station"], 3);
}

// A station of the range that fails a parameter command, on the simulator and on pymodbus:
// its own line with its station and fault, the stations after it still served, and the
// failure's status at the end.
struct FailingStation {
    std::string name;
    bool pymodbus;  // else the simulator
    std::vector<std::string> peerOptions;
    std::vector<std::string> command;  // after -a 1-3; FILE stands for a parameter file
    int exitCode;
    std::string category;  // of station 2's fault
    std::string summary;   // what the last error line says of the range
    friend void PrintTo(const FailingStation& c, std::ostream* os) { *os << c.name; }
};

class CtlRangeStationFails : public ::testing::TestWithParam<FailingStation> {};

TEST_P(CtlRangeStationFails, IsReportedOnItsOwnAndTheOthersAreStillServed) {
    const FailingStation& c = GetParam();
    // Declared outside the branches, because the peer has to run until the end of the test; the
    // one not chosen stays null. After the branches the test reaches the peer through port alone.
    std::unique_ptr<LoggedSim> sim;
    std::unique_ptr<PymodbusStation> station;
    std::string port;
    if (c.pymodbus) {
        station = std::make_unique<PymodbusStation>(c.peerOptions);
        ASSERT_TRUE(station->ok());
        port = station->path();
    } else {
        sim = std::make_unique<LoggedSim>(c.peerOptions);
        ASSERT_TRUE(sim->ok());
        port = sim->path();
    }
    TempDir dir;
    const std::string file = StationOneFile(dir);
    std::vector<std::string> args{"-p", port, "-a", "1-3", "-t", "200", "-r", "0", "-f", "json"};
    for (const std::string& word : c.command) {
        args.push_back(word == "FILE" ? file : word);
    }
    const CommandResult r = RunCtl(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    // Which stations have a line, in order, and what station 2's lines say.
    std::vector<int> order;
    bool secondFaulted = false;
    for (const nlohmann::json& line : JsonLines(r.out)) {
        ASSERT_TRUE(line.contains("station")) << line;
        const int s = line["station"];
        // A load may give a line for each changed row, so stations 1 and 3 can have two lines for
        // rows 4 and 7. Repeats in a row are folded, and 1, 1, 2, 3, 3 becomes 1, 2, 3.
        if (order.empty() || order.back() != s) {
            order.push_back(s);
        }
        if (s == 2) {
            ASSERT_TRUE(line.contains("fault")) << line;
            EXPECT_EQ(line["fault"]["category"], c.category) << line;
            EXPECT_NE(line["fault"]["message"].get<std::string>().find("站号 2"), std::string::npos)
                << line;
            secondFaulted = true;
        } else {
            EXPECT_FALSE(line.contains("fault")) << line;
        }
    }
    EXPECT_TRUE(secondFaulted) << r.out;
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << r.out;
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
}

// The kind of failure sets the status: timeout gives 75, a Modbus exception 69, a value that does
// not read back 65. With --refuse-writes station 2 answers a write with an exception; with
// --forget-writes the write itself passes and the fault shows in the read-back. For a station
// missing behind the TCP gateway the fault is a timeout as well. The summary speaks of stations
// written and read back for load and set, and of stations that answered for save.
INSTANTIATE_TEST_SUITE_P(
    Faults, CtlRangeStationFails,
    ::testing::Values(FailingStation{"LoadOntoASilentStation",
                                     false,
                                     {"--address", "1-3", "--silent", "2"},
                                     {"param", "load", "--from", "1", "FILE"},
                                     75,
                                     "timeout",
                                     "3 个站号中只有 2 个已写入并读回"},
                      FailingStation{"LoadRefusedByAStation",
                                     true,
                                     {"--unit", "1,2,3", "--sensor-writes", "--refuse-writes", "2"},
                                     {"param", "load", "--from", "1", "FILE"},
                                     69,
                                     "exception",
                                     "3 个站号中只有 2 个已写入并读回"},
                      FailingStation{"LoadNotReadBackByAStation",
                                     true,
                                     {"--unit", "1,2,3", "--sensor-writes", "--forget-writes", "2"},
                                     {"param", "load", "--from", "1", "FILE"},
                                     65,
                                     "verify",
                                     "3 个站号中只有 2 个已写入并读回"},
                      FailingStation{"LoadBehindAGatewayWithAStationMissing",
                                     true,
                                     {"--tcp", "--unit", "1,3", "--sensor-writes"},
                                     {"param", "load", "--from", "1", "FILE"},
                                     75,
                                     "timeout",
                                     "3 个站号中只有 2 个已写入并读回"},
                      FailingStation{"SetRefusedByAStation",
                                     true,
                                     {"--unit", "1,2,3", "--sensor-writes", "--refuse-writes", "2"},
                                     {"param", "set", "4", "600"},
                                     69,
                                     "exception",
                                     "3 个站号中只有 2 个已写入并读回"},
                      FailingStation{"SetNotReadBackByAStation",
                                     true,
                                     {"--unit", "1,2,3", "--sensor-writes", "--forget-writes", "2"},
                                     {"param", "set", "4", "600"},
                                     65,
                                     "verify",
                                     "3 个站号中只有 2 个已写入并读回"},
                      FailingStation{"SaveWithAStationMissing",
                                     true,
                                     {"--unit", "1,3"},
                                     {"param", "save", "FILE"},
                                     75,
                                     "timeout",
                                     "3 个站号中只有 2 个应答"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::testing
