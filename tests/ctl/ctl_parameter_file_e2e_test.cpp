// kt7604ctl's param save and param load against the simulated sensor: one station's rows put
// on another of the same bus, the difference shown without a write, bad files that send
// nothing, and a station that stops answering in the middle of a load.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// Rows as `param set` takes them, and as `param get -f json` then shows them (row 3's 4 is
// sent as 14). Row 1 stays in query mode: active upload would push frames between replies.
struct RowValue {
    int row;
    std::string typed;
    nlohmann::json shown;
};
const std::vector<RowValue> kCommissioned = {
    {0, "1.2345", 1.2345}, {2, "20", 20},   {3, "4", 14},    {4, "101", 101},
    {5, "502", 502},       {6, "499", 499}, {7, "777", 777},
};
// The simulator's rows before anything is written.
const std::vector<nlohmann::json> kDefaults = {1.0, 1, 10, 500, 500, 500, 500, 500};

// Function codes of the requests the simulator received since `mark`.
std::vector<std::string> FunctionsSince(LoggedSim& sim, std::size_t mark) {
    std::vector<std::string> functions;
    const std::vector<std::string> rx = sim.Logged("rx");
    for (std::size_t i = mark; i < rx.size(); ++i) {
        functions.push_back(rx[i].substr(3, 2));
    }
    return functions;
}

TEST(CtlParameterFile, SavedFromOneStationAndLoadedOntoAnotherBothReadTheSame) {
    LoggedSim sim({"--address", "1-2"});
    ASSERT_TRUE(sim.ok());
    for (const RowValue& v : kCommissioned) {
        ASSERT_EQ(
            RunCtl({"-p", sim.path(), "-a", "1", "param", "set", std::to_string(v.row), v.typed})
                .exitCode,
            0);
    }
    TempDir dir;
    const std::string file = (dir.path() / "hall.json").string();
    const CommandResult save = RunCtl({"-p", sim.path(), "-a", "1", "param", "save", file});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_NE(save.err.find(file), std::string::npos) << save.err;

    // The file as documented.
    std::ifstream in(file);
    const auto saved = nlohmann::json::parse(in);
    EXPECT_EQ(saved["format"], "kt7604-parameters");
    EXPECT_EQ(saved["version"], 1);
    EXPECT_EQ(saved["station"], 1);
    EXPECT_TRUE(saved["time"].is_string());
    ASSERT_EQ(saved["rows"].size(), 8U);
    for (const RowValue& v : kCommissioned) {
        EXPECT_EQ(saved["rows"][v.row]["row"], v.row);
        EXPECT_EQ(saved["rows"][v.row]["value"], v.shown) << v.row;
    }

    const std::size_t mark = sim.Logged("rx").size();
    const CommandResult load =
        RunCtl({"-p", sim.path(), "-a", "2", "-f", "json", "param", "load", file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    // What changed, row by row: every commissioned row, from the default to the file's value.
    const std::vector<nlohmann::json> changes = JsonLines(load.out);
    ASSERT_EQ(changes.size(), kCommissioned.size()) << load.out;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i]["row"], kCommissioned[i].row);
        EXPECT_EQ(changes[i]["before"], kDefaults[static_cast<std::size_t>(kCommissioned[i].row)]);
        EXPECT_EQ(changes[i]["after"], kCommissioned[i].shown);
    }
    const nlohmann::json summary = LoadSummaryOf(load.err);
    EXPECT_EQ(summary["written"], nlohmann::json({0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(summary["unchanged"], nlohmann::json({1}));
    // Eight reads, then each changed row written and read back, in row order.
    std::vector<std::string> expected(8, "03");
    for (std::size_t i = 0; i < kCommissioned.size(); ++i) {
        expected.insert(expected.end(), {"06", "03"});
    }
    EXPECT_EQ(FunctionsSince(sim, mark), expected);

    EXPECT_EQ(RowsOf(sim.path(), 1), RowsOf(sim.path(), 2));
    std::vector<nlohmann::json> commissioned = kDefaults;
    for (const RowValue& v : kCommissioned) {
        commissioned[static_cast<std::size_t>(v.row)] = v.shown;
    }
    EXPECT_EQ(RowsOf(sim.path(), 2), commissioned);
}

TEST(CtlParameterFile, ADryRunShowsTheDifferenceAndWritesNothing) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    std::ofstream(file)
        << R"({"format":"kt7604-parameters","version":1,"station":4,"time":"x",)"
           R"("rows":[{"row":5,"value":600},{"row":0,"value":2.5},{"row":1,"value":1}]})";
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-f", "csv", "param", "load", "--dry-run", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "row,before,after\n0,1.0000,2.5000\n5,500,600\n");
    EXPECT_NE(r.err.find("--dry-run"), std::string::npos) << r.err;
    EXPECT_EQ(FunctionsSince(sim, 0), (std::vector<std::string>{"03", "03", "03"}));
    EXPECT_EQ(RowsOf(sim.path(), 1), kDefaults);
}

struct BadFileCase {
    std::string name;
    std::string content;  // empty: no file at all
    std::string says;
    friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
};

class CtlParameterFileRefused : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(CtlParameterFileRefused, StopsBeforeAnythingIsSent) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    if (!GetParam().content.empty()) {
        std::ofstream(file) << GetParam().content;
    }
    const CommandResult r = RunCtl({"-p", sim.path(), "param", "load", file.string()});
    EXPECT_EQ(r.exitCode, 64) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("未发送任何请求"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(sim.Logged("rx").empty());
}

const std::string kGoodRows = R"({"row":0,"value":1.5},{"row":2,"value":30})";
std::string FileOf(const std::string& rows) {
    return R"({"format":"kt7604-parameters","version":1,"station":1,"time":"x","rows":[)" + rows +
           "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CtlParameterFileRefused,
    ::testing::Values(
        BadFileCase{"NoSuchFile", "", "无法读取参数文件"},
        BadFileCase{"NotJson", "row0=10000\n", "不是 JSON"},
        BadFileCase{"RowOutOfRange", FileOf(kGoodRows + R"(,{"row":9,"value":1})"), "rows[2].row"},
        BadFileCase{"ValueTheRowRefuses", FileOf(kGoodRows + R"(,{"row":4,"value":5000})"),
                    "1..1000"},
        BadFileCase{"FractionForAWholeRow", FileOf(kGoodRows + R"(,{"row":6,"value":7.5})"),
                    "整数"},
        BadFileCase{"AnotherProgramsFile", R"({"format":"other","version":1})", "format"},
        BadFileCase{"AKeyGivenTwice",
                    FileOf("\n" + kGoodRows + ",\n" + R"({"row":4,"value":600,"value":700})"),
                    "第 3 行的键 \"value\""},
        BadFileCase{"AFifthDecimal", FileOf(R"({"row":0,"value":1.23456})"), "四位小数"}),
    [](const auto& info) { return info.param.name; });

TEST(CtlParameterFile, RowsThatHoldTheirValueAreLeftAloneAlsoSeveralInARow) {
    // Rows 0, 1, 2 and 4, 5, 6 already hold the file's values (the simulator's defaults);
    // only rows 3 and 7 differ.
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    std::ofstream(file) << FileOf(
        R"({"row":0,"value":1.0},{"row":1,"value":1},{"row":2,"value":10},{"row":3,"value":2},)"
        R"({"row":4,"value":500},{"row":5,"value":500},{"row":6,"value":500},{"row":7,"value":600})");
    const CommandResult r =
        RunCtl({"-p", sim.path(), "-f", "json", "param", "load", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json summary = LoadSummaryOf(r.err);
    EXPECT_EQ(summary["written"], nlohmann::json({3, 7}));
    EXPECT_EQ(summary["unchanged"], nlohmann::json({0, 1, 2, 4, 5, 6}));
    std::vector<std::string> expected(8, "03");
    expected.insert(expected.end(), {"06", "03", "06", "03"});
    EXPECT_EQ(FunctionsSince(sim, 0), expected);
    const std::vector<std::string> writes = sim.Logged("rx");
    ASSERT_EQ(writes.size(), expected.size());
    EXPECT_EQ(writes[8].substr(0, 17), "01 06 0A 08 00 0D");  // row 3: 2 travels as 13
    EXPECT_EQ(writes[10].substr(0, 17), "01 06 0A 0C 02 58");
}

TEST(CtlParameterFile, AStationThatStopsAnsweringMidLoadSaysWhichRowsWereWritten) {
    // Requests: four reads, rows 0 and 2 written and read back, then row 3's write, whose
    // echo the simulator drops (it has taken the value all the same).
    LoggedSim sim({"--drop-every", "9"});
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    std::ofstream(file) << FileOf(
        R"({"row":0,"value":1.5},{"row":2,"value":30},{"row":3,"value":2},{"row":4,"value":600})");
    const CommandResult r = RunCtl(
        {"-p", sim.path(), "-r", "0", "-t", "100", "-f", "json", "param", "load", file.string()});
    EXPECT_EQ(r.exitCode, 75) << r.err;
    const nlohmann::json summary = LoadSummaryOf(r.err);
    EXPECT_EQ(summary["written"], nlohmann::json({0, 2}));
    EXPECT_EQ(summary["unconfirmed"], nlohmann::json({3}));
    EXPECT_EQ(summary["not_written"], nlohmann::json({4}));
    EXPECT_EQ(JsonLines(r.out).size(), 2U) << r.out;
    EXPECT_EQ(FunctionsSince(sim, 0),
              (std::vector<std::string>{"03", "03", "03", "03", "06", "03", "06", "03", "06"}));
    // Rows 0 and 2 hold the file's values, row 4 its old one.
    const std::vector<nlohmann::json> rows = RowsOf(sim.path(), 1);
    EXPECT_EQ(rows[0], 1.5);
    EXPECT_EQ(rows[2], 30);
    EXPECT_EQ(rows[4], 500);
}

// What may stand where param save is told to write, that it must not replace.
struct UnreplaceableCase {
    std::string name;
    // Makes the thing at `path`; false when this machine cannot (mknod without the right).
    std::function<bool(const std::filesystem::path&)> make;
    std::filesystem::file_type type;
};

void PrintTo(const UnreplaceableCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlParameterSaveRefusal : public ::testing::TestWithParam<UnreplaceableCase> {};

TEST_P(CtlParameterSaveRefusal, ExitsCannotCreateNamingThePathSendingNothingAndLeavesIt) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    TempDir dir;
    const std::filesystem::path target = dir.path() / "target";
    if (!GetParam().make(target)) {
        GTEST_SKIP() << "cannot make it here: " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);

    const CommandResult r = RunCtl({"-p", sim.path(), "param", "save", target.string()});

    EXPECT_EQ(r.exitCode, 73) << r.err;
    EXPECT_NE(r.err.find(target.string()), std::string::npos) << r.err;
    EXPECT_EQ(sim.Logged("rx"), std::vector<std::string>{}) << "refused before anything is sent";
    EXPECT_EQ(std::filesystem::symlink_status(target).type(), GetParam().type);
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left.front(), "target") << "nothing beside it";
    EXPECT_LE(left.size(), 2U);
    if (std::filesystem::exists(target.string() + "-real")) {
        std::ifstream real(target.string() + "-real");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(real), {}), "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CtlParameterSaveRefusal,
    ::testing::Values(
        // The node of /dev/full, made in the test's own directory.
        UnreplaceableCase{"FullDevice",
                          [](const std::filesystem::path& p) {
                              return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
                          },
                          std::filesystem::file_type::character},
        UnreplaceableCase{
            "Fifo", [](const std::filesystem::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
            std::filesystem::file_type::fifo},
        UnreplaceableCase{
            "Directory",
            [](const std::filesystem::path& p) { return std::filesystem::create_directory(p); },
            std::filesystem::file_type::directory},
        // A link is not followed: the file it names stays as it is.
        UnreplaceableCase{"SymbolicLink",
                          [](const std::filesystem::path& p) {
                              std::ofstream(p.string() + "-real") << "kept";
                              std::filesystem::create_symlink(p.filename().string() + "-real", p);
                              return true;
                          },
                          std::filesystem::file_type::symlink}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::testing
