/*
 * Checks that station settings survive a trip through a key=value text file and that bad files are
 * told apart from missing ones. The fixture gives each test an empty folder and a path in it;
 * tests fill that path through SaveState or with raw text, then read it with LoadState, which
 * reports Loaded, Missing or Invalid.
 */
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kt7604::sim {
namespace {

namespace fs = std::filesystem;

class StateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel processes out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("kt7604-state-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be reused, so leftovers of an aborted run are cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "station.state";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary that closes at the end of the statement, so the text is on file
    // before LoadState opens it.
    void WriteText(const std::string& text) { std::ofstream(path) << text; }

    fs::path dir;
    fs::path path;
};

TEST_F(StateFile, SavedSettingsLoadBackAndNoTemporaryFileIsLeft) {
    const StationSettings saved{37, {20000, 2, 7, 1, 12, 500, 999, 1000}};
    std::string error;
    ASSERT_TRUE(SaveState(path, saved, error)) << error;
    const StateLoad load = LoadState(path);
    ASSERT_EQ(load.status, StateLoad::Status::Loaded) << load.error;
    EXPECT_EQ(load.settings, saved);

    // Saving again replaces the file.
    ASSERT_TRUE(SaveState(path, StationSettings{}, error)) << error;
    EXPECT_EQ(LoadState(path).settings, StationSettings{});
    // One entry in the folder means only the state file itself remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(StateFile, MissingFileIsNotAnError) {
    const StateLoad load = LoadState(path);
    EXPECT_EQ(load.status, StateLoad::Status::Missing);
    EXPECT_EQ(load.settings, StationSettings{});
}

TEST_F(StateFile, SaveIntoAMissingFolderFailsWithAReason) {
    std::string error;
    EXPECT_FALSE(SaveState(dir / "no-such-folder" / "s.state", StationSettings{}, error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

TEST_F(StateFile, DamagedFilesAreRefusedWithTheReason) {
    // These rows are valid, so each case that appends to them has a single thing wrong.
    const std::string rows =
        "row0=10000\nrow1=1\nrow2=10\nrow3=500\nrow4=500\nrow5=500\n"
        "row6=500\nrow7=500\n";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // 65537 cut to 16 bits would be 1, a legal row 2, so the range must be checked before
    // narrowing.
    const std::vector<Case> cases = {
        {"no address", rows, "no address"},
        {"address 0", "address=0\n" + rows, "address outside"},
        {"address 248", "address=248\n" + rows, "address outside"},
        {"a row missing", "address=3\nrow0=10000\n", "row1"},
        {"row out of range", "address=3\n" + rows + "row1=3\n", "range"},
        {"row value above 16 bits", "address=3\n" + rows + "row2=65537\n", "range"},
        {"negative number", "address=-3\n" + rows, "number"},
        {"not a number", "address=three\n" + rows, "number"},
        {"unknown key", "address=3\n" + rows + "colour=5\n", "unknown key"},
        {"row 8", "address=3\n" + rows + "row8=5\n", "unknown key"},
        {"no equals sign", "address 3\n" + rows, "key=value"},
    };
    for (const Case& c : cases) {
        WriteText(c.text);
        const StateLoad load = LoadState(path);
        EXPECT_EQ(load.status, StateLoad::Status::Invalid) << c.what;
        EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.what << ": " << load.error;
    }
    WriteText("# comment\n\naddress=3\n" + rows);
    EXPECT_EQ(LoadState(path).status, StateLoad::Status::Loaded) << "comments and blank lines";
}

}  // namespace
}  // namespace kt7604::sim
