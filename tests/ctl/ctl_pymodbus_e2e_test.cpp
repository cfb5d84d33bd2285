// kt7604ctl against a station that no one here wrote, each way a site reaches one: pymodbus's
// serial server on a pseudo-terminal, its TCP server as a Modbus TCP gateway, and the serial
// server behind socat as a device server speaking RTU over TCP.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// One way to reach the station. The name becomes the last part of the test's name, so it holds
// only letters and digits.
struct Way {
    std::string name;
    std::vector<std::string> options;  // of pymodbus_station.py
};

// Each TEST_P below runs once for every Way, with the same expectations for all of them except
// where a message names the kind of line.
class CtlPymodbus : public ::testing::TestWithParam<Way> {
protected:
    // The station reached this way, with these options besides.
    static std::vector<std::string> With(std::vector<std::string> more) {
        // The options of the way go after those of the test, so a test states only what it needs
        // of the station and stays the same for all three ways.
        more.insert(more.end(), GetParam().options.begin(), GetParam().options.end());
        return more;
    }
};

TEST_P(CtlPymodbus, ReadGivesTheRegistersTheServerHolds) {
    PymodbusStation station(With({}));
    ASSERT_TRUE(station.ok());
    const CommandResult r = RunCtl({"-p", station.path(), "-f", "json", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["station"], 1);
    EXPECT_EQ(j["illuminance_lx"], 1234);
    EXPECT_EQ(j["co2_ppm"], 456);
    EXPECT_EQ(j["temperature_c"], 25);
    EXPECT_EQ(j["humidity_rh"], 61);
    EXPECT_EQ(j["pressure_hpa"], 1013);
}

TEST_P(CtlPymodbus, ParamGetReadsEveryRow) {
    PymodbusStation station(With({}));
    ASSERT_TRUE(station.ok());
    const CommandResult r = RunCtl({"-p", station.path(), "-f", "csv", "param", "get"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "row,value\n0,1.0000\n1,1\n2,10\n3,500\n4,500\n5,500\n6,500\n7,500\n");
}

TEST_P(CtlPymodbus, AStationAtAnotherAddressIsFoundByScan) {
    PymodbusStation station(With({"--unit", "7"}));
    ASSERT_TRUE(station.ok());
    // The range 5 to 9 takes in addresses on both sides of 7. The exact comparison of the output
    // below also shows that none of the others was reported.
    const CommandResult r = RunCtl({"-p", station.path(), "scan", "--first", "5", "--last", "9"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "站号 7\n");
}

TEST_P(CtlPymodbus, AStationThatDoesNotAnswerTimesOutAfterItsRetries) {
    PymodbusStation station(With({}));
    ASSERT_TRUE(station.ok());
    // The station answers at 1, as the read test shows, so address 2 stays silent. With -r 1 there
    // is one retry after the first request, which gives the two requests that the message counts.
    const CommandResult r =
        RunCtl({"-p", station.path(), "-b", "9600", "-a", "2", "-r", "1", "-t", "100", "read"});
    EXPECT_EQ(r.exitCode, 75);
    // The message names the line and where it came from: a silent station is most often the
    // wrong device or rate.
    const bool network = station.path().find("://") != std::string::npos;
    // A path with "://" is a network address. It has no baud rate, so the message then names only
    // --port as its source, although -b was given as well.
    EXPECT_NE(r.err.find("站号 2 无应答（" + station.path() +
                         (network ? "，来自 --port" : "，9600 波特，来自 --port 和 --baud") +
                         "；共发送 2 次）"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_P(CtlPymodbus, AnExceptionReplyIsReportedWithItsCodeAndMeaning) {
    // Registers 0..12 only: the write to 0x0A05 is an illegal data address.
    PymodbusStation station(With({}));
    ASSERT_TRUE(station.ok());
    const CommandResult r =
        RunCtl({"-p", station.path(), "-f", "json", "param", "set", "0", "1.5"});
    EXPECT_EQ(r.exitCode, 69);
    EXPECT_TRUE(r.out.empty());
    // In json mode standard error must be one JSON document and nothing else, or parse throws here
    // and the test fails. Code 2 is the Modbus exception for an illegal data address.
    const auto e = nlohmann::json::parse(r.err)["error"];
    EXPECT_EQ(e["category"], "exception");
    EXPECT_EQ(e["code"], 2);
    EXPECT_NE(e["message"].get<std::string>().find("非法数据地址"), std::string::npos);
}

// One load: how the station is started, the exit status, and the three row lists of the load
// summary. In both cases below, each of the file's two rows is in exactly one of the lists.
struct LoadOnPymodbus {
    std::vector<std::string> stationOptions;
    int exitCode;
    nlohmann::json written, mismatched, notWritten;
};

TEST_P(CtlPymodbus, ALoadEndsWithOneStatusAndSaysWhichRowsTookTheirValue) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    // The file has rows 0 and 2 only, so the lists expected below are made of these two numbers.
    // The temporary stream closes at the end of the statement, so the file is complete before
    // kt7604ctl opens it.
    std::ofstream(file) << R"({"format":"kt7604-parameters","version":1,"station":1,"time":"x",)"
                           R"("rows":[{"row":0,"value":1.5},{"row":2,"value":30}]})";
    // The empty lists are written as json::array() because a default json is null, and null does
    // not compare equal to an empty array.
    for (const LoadOnPymodbus& c : {
             // An exception refuses the first write: nothing changed, the load stops there.
             LoadOnPymodbus{{}, 69, nlohmann::json::array(), nlohmann::json::array(), {0, 2}},
             // Both writes land where the rows are not read from: each reads back the old
             // value, and the second row is still written after the first one's mismatch.
             LoadOnPymodbus{
                 {"--wide"}, 65, nlohmann::json::array(), {0, 2}, nlohmann::json::array()},
         }) {
        // A new station for each case, so that nothing written in one case is still there in the
        // next.
        PymodbusStation station(With(c.stationOptions));
        ASSERT_TRUE(station.ok());
        const CommandResult r =
            RunCtl({"-p", station.path(), "-f", "json", "param", "load", file.string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const nlohmann::json summary = LoadSummaryOf(r.err);
        EXPECT_EQ(summary["written"], c.written) << r.err;
        EXPECT_EQ(summary["mismatched"], c.mismatched) << r.err;
        EXPECT_EQ(summary["not_written"], c.notWritten) << r.err;
    }
}

TEST_P(CtlPymodbus, AWriteThatDoesNotReadBackIsAVerifyFailure) {
    // The write to 0x0A05 lands in a plain register that register 5 does not mirror.
    PymodbusStation station(With({"--wide"}));
    ASSERT_TRUE(station.ok());
    // Row 0 holds 1.0000 at the start. The write is accepted, but the row still reads 1.0000
    // afterwards, and the message must show both this value and the 1.5000 that was asked for.
    const CommandResult r = RunCtl({"-p", station.path(), "param", "set", "0", "1.5"});
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_NE(r.err.find("读回值 1.0000 与写入值 1.5000 不符"), std::string::npos) << r.err;
}

TEST_P(CtlPymodbus, PollAgainstTheServer) {
    PymodbusStation station(With({}));
    ASSERT_TRUE(station.ok());
    const CommandResult r =
        RunCtl({"-p", station.path(), "-f", "csv", "poll", "-i", "20", "-n", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        rows.push_back(line);
    }
    // The CSV heading and three readings make four lines, which is why the loop below starts at 1.
    ASSERT_EQ(rows.size(), 4U);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Only the end of the row is compared, because the time in front differs on every run. The
        // comma before the 1 makes it the whole station field.
        EXPECT_TRUE(rows[i].ends_with(",1,1234,456,25,61,1013")) << rows[i];
    }
}

TEST_P(CtlPymodbus, CtrlCDuringPollEndsWithStatisticsAndSuccess) {
    PymodbusStation station(With({}));
    ASSERT_TRUE(station.ok());
    // Without -n the poll runs until it is interrupted, so it needs a ChildProcess instead of
    // RunCtl, which waits for the end. As env becomes kt7604ctl in the same process, the signal
    // reaches the program itself.
    ChildProcess poll(CtlArgv({"-p", station.path(), "-f", "json", "poll", "-i", "20"}));
    ASSERT_TRUE(poll.started());
    // Two readings are taken before the signal, so at least two requests have been answered by
    // then. More may follow before the signal arrives, hence the GE on the count below.
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> line = poll.ReadLine(kCtlEnds);
        ASSERT_TRUE(line.has_value()) << poll.err();
        EXPECT_EQ(nlohmann::json::parse(*line)["illuminance_lx"], 1234);
    }
    ASSERT_TRUE(poll.Signal(SIGINT));
    EXPECT_EQ(poll.Wait(kCtlEnds), 0);
    const std::string err = poll.err();
    const auto s = StatisticsOf(err);
    EXPECT_GE(s["answered"].get<int>(), 2);
    EXPECT_EQ(s["timeouts"], 0);
    EXPECT_EQ(s["bad_replies"], 0);
    EXPECT_EQ(s["exceptions"], 0);
}

TEST_P(CtlPymodbus, ARangeReadsTheStationThereAndReportsTheOthers) {
    PymodbusStation station(With({"--unit", "7"}));
    ASSERT_TRUE(station.ok());
    const CommandResult r =
        RunCtl({"-p", station.path(), "-a", "6-8", "-t", "100", "-r", "0", "-f", "json", "read"});
    // Two silent stations are enough for status 75, even though station 7 was read.
    EXPECT_EQ(r.exitCode, 75) << r.err;
    std::istringstream lines(r.out);
    std::vector<nlohmann::json> got;
    for (std::string line; std::getline(lines, line);) {
        got.push_back(nlohmann::json::parse(line));
    }
    // A silent station still gets its own line, with a fault in place of the readings, and the
    // lines follow the order of the addresses: 6, 7, 8.
    ASSERT_EQ(got.size(), 3U) << r.out;
    EXPECT_EQ(got[0]["station"], 6);
    EXPECT_EQ(got[0]["fault"]["category"], "timeout");
    EXPECT_EQ(got[1]["station"], 7);
    EXPECT_EQ(got[1]["co2_ppm"], 456);
    EXPECT_EQ(got[2]["station"], 8);
    EXPECT_EQ(got[2]["fault"]["category"], "timeout");
}

TEST_P(CtlPymodbus, DoctorFindsTheStationsThatAnswerCleanly) {
    PymodbusStation station(With({"--unit", "7,8"}));
    ASSERT_TRUE(station.ok());
    const CommandResult clean =
        RunCtl({"-p", station.path(), "-a", "7-8", "-f", "csv", "doctor", "--count", "5"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    // The leading newline ties the match to the start of a row, so that the 7 is the station and
    // not the end of another field. After it come two counts of 5, matching --count 5, and seven
    // zeros.
    EXPECT_NE(clean.out.find("\n7,5,5,0,0,0,0,0,0,0,"), std::string::npos) << clean.out;
    EXPECT_NE(clean.out.find("\n8,5,5,0,0,0,0,0,0,0,"), std::string::npos) << clean.out;
    // A station of the range that is not there is named as the one silent station.
    const CommandResult gap = RunCtl(
        {"-p", station.path(), "-a", "6-8", "-t", "100", "-f", "json", "doctor", "--count", "3"});
    // A silent station gives doctor status 65, where the read of the same range above ends with
    // 75.
    EXPECT_EQ(gap.exitCode, 65) << gap.err;
    std::istringstream lines(gap.out);
    std::string last;
    // Doctor writes several JSON lines here and the diagnosis is in the last one, so the loop
    // keeps only the line it read last.
    for (std::string line; std::getline(lines, line);) {
        last = line;
    }
    const nlohmann::json diagnosis = nlohmann::json::parse(last)["diagnosis"];
    ASSERT_FALSE(diagnosis.empty()) << gap.out;
    EXPECT_EQ(diagnosis[0]["cause"], "station_silent") << gap.out;
    // The expected value is an array with the single number 6: stations 7 and 8 must not be
    // listed.
    EXPECT_EQ(diagnosis[0]["stations"], nlohmann::json({6})) << gap.out;
}

TEST_P(CtlPymodbus, FindFindsTheStationAtItsAddress) {
    PymodbusStation station(With({"--unit", "7"}));
    ASSERT_TRUE(station.ok());
    // No station is given, so find has to come upon 7 by itself. The short timeout limits the wait
    // at each address where nobody answers.
    const CommandResult r = RunCtl({"-p", station.path(), "-t", "50", "-f", "json", "find"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["station"], 7);
}

// Row `row` of each station of `list`, as `param get -f json` reads it from the server.
std::vector<int> RowOfEach(const std::string& port, const std::string& list, int row) {
    // kt7604ctl prints one line for each station in the order of the list, so the values returned
    // are in that order too.
    const CommandResult r =
        RunCtl({"-p", port, "-a", list, "-f", "json", "param", "get", std::to_string(row)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        values.push_back(nlohmann::json::parse(line)["value"]);
    }
    return values;
}

TEST_P(CtlPymodbus, ARangeIsSavedToOneFileLoadedBackAndClonedFromOneStation) {
    // Three stations whose parameter writes reach their rows, as on the sensor.
    PymodbusStation station(With({"--unit", "1,2,3", "--sensor-writes"}));
    ASSERT_TRUE(station.ok());
    const std::string& port = station.path();
    // Stations 1 and 3 each get one value of their own and station 2 keeps the 500s. A load that
    // mixed up the stations would then show in rows 4 and 7.
    ASSERT_EQ(RunCtl({"-p", port, "-a", "1", "param", "set", "4", "101"}).exitCode, 0);
    ASSERT_EQ(RunCtl({"-p", port, "-a", "3", "param", "set", "7", "303"}).exitCode, 0);
    TempDir dir;
    const std::string file = (dir.path() / "bus.json").string();
    const CommandResult save = RunCtl({"-p", port, "-a", "1-3", "param", "save", file});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    std::ifstream in(file);
    const auto saved = nlohmann::json::parse(in);
    // The entries follow the range 1-3, so index 0 is station 1 and index 2 is station 3.
    ASSERT_EQ(saved["stations"].size(), 3U) << saved;
    EXPECT_EQ(saved["stations"][0]["rows"][4]["value"], 101);
    EXPECT_EQ(saved["stations"][1]["rows"][4]["value"], 500);
    EXPECT_EQ(saved["stations"][2]["rows"][7]["value"], 303);

    // Changed away on every station, then loaded: each gets its own rows back.
    ASSERT_EQ(RunCtl({"-p", port, "-a", "1-3", "param", "set", "4", "555"}).exitCode, 0);
    // 555 occurs nowhere in the saved file, so a station that the load left out would still show
    // it below.
    ASSERT_EQ(RunCtl({"-p", port, "-a", "1-3", "param", "set", "7", "555"}).exitCode, 0);
    const CommandResult load = RunCtl({"-p", port, "-a", "1-3", "param", "load", file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(RowOfEach(port, "1-3", 4), (std::vector<int>{101, 500, 500}));
    EXPECT_EQ(RowOfEach(port, "1-3", 7), (std::vector<int>{500, 500, 303}));

    // Station 3's rows onto 1 and 2.
    const CommandResult clone =
        RunCtl({"-p", port, "-a", "1-2", "-f", "json", "param", "load", "--from", "3", file});
    // Station 1 changes in both rows: row 4 from 101 to station 3's 500, and row 7 from 500 to
    // 303. Station 3 is outside -a 1-2 and keeps what it had.
    ASSERT_EQ(clone.exitCode, 0) << clone.err;
    EXPECT_EQ(RowOfEach(port, "1-3", 4), (std::vector<int>{500, 500, 500}));
    EXPECT_EQ(RowOfEach(port, "1-3", 7), (std::vector<int>{303, 303, 303}));
}

// The lambda puts the name of the way into the test's name in place of an index, so a failure
// shows at once which way it came from.
INSTANTIATE_TEST_SUITE_P(Ways, CtlPymodbus,
                         ::testing::Values(Way{"SerialLine", {}}, Way{"ModbusTcp", {"--tcp"}},
                                           Way{"RtuOverTcp", {"--rtu-over-tcp"}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::testing
