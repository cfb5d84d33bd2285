// Settings of an installed tool, through the real window: its program directory is read-only
// (a tmpfs remounted so, which stops root as well), so the start-up reads the user's comm.set,
// else the one beside the program, else the system default, and a save writes the user's
// file and nothing else.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "comm_settings/settings_location.h"
#include "tests/e2e/tool_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tmpfs_mount.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

namespace fs = std::filesystem;

// Each place gets its own port and rate, so the port that opens and its rate tell which of the
// three files was read.
constexpr char kBeside[] = "4,9600\r\n";
constexpr char kUser[] = "5,4800\r\n";
constexpr char kSystem[] = "12,19200\r\n";

// A test writes its files, then calls Install, and only then StartTool(Locate()). The program
// directory is a mount of its own, so making it read-only leaves the user's and the system's
// directories writable.
class InstalledSettingsTest : public ToolFixture {
protected:
    void SetUp() override {
        mount_ = std::make_unique<TmpfsMount>(program, "size=64k");
        if (!mount_->mounted()) {
            // A skip in SetUp also keeps GoogleTest from running the test body, so no test goes on
            // with a program directory that is not mounted.
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(mount_->error());
        }
        MapPort(4, com4.DevicePath());
        MapPort(5, com5.DevicePath());
        MapPort(12, com12.DevicePath());
    }

    // The program directory (with comm.set beside the program or not) made read-only.
    void Install(bool withBesideFile) {
        if (withBesideFile) {
            // Has to come before the remount, after which the program directory takes no new file.
            WriteFile(beside, kBeside);
        }
        ASSERT_TRUE(mount_->RemountReadOnly()) << std::strerror(errno);
    }

    // Builds the places from the fixture's own directories, afresh for each start: whether the
    // program directory is writable must be asked after Install, and a user's file may have
    // appeared since the last start.
    SettingsFiles Locate() const {
        SettingsPlaces places;
        places.programDirectory = program;
        places.programDirectoryWritable = ProgramDirectoryWritable(program, "");
        places.userConfigDirectory = config;
        places.systemDefault = system;
        return LocateSettings(places);
    }

    void ExpectOpenedAt(int port, int rate) {
        EXPECT_TRUE(messages.empty()) << messages.front().text;
        EXPECT_TRUE(tool().port().PortOpen());
        EXPECT_EQ(tool().state().CommNum, port);
        EXPECT_EQ(tool().state().CommRate, rate);
        EXPECT_EQ(Text("Combo1"), "COM" + std::to_string(port));
    }

    // Members are initialized in the order they are declared, so `program` must stay above
    // `beside`, and `config` above `user`. `dir` comes from the base class and is ready before
    // them.
    fs::path program = dir.path() / "usr" / "bin";
    fs::path beside = program / "comm.set";
    fs::path config = dir.path() / "home" / ".config";
    fs::path user = config / "kt7604" / "comm.set";
    fs::path system = dir.path() / "etc" / "kt7604" / "comm.set";
    PtyPair com4, com5, com12;

private:
    // Being the last member it is destroyed first, and so before the base's `dir`, inside which it
    // is mounted.
    std::unique_ptr<TmpfsMount> mount_;
};

// The flags say which files exist; port and rate are those of the file that must win, so 4 and
// 9600 stand for kBeside.
struct FoundRow {
    const char* name;
    bool userFile, besideFile, systemFile;
    int port, rate;
};

void PrintTo(const FoundRow& row, std::ostream* os) {
    *os << row.name;
}

class InstalledStartUpTest : public InstalledSettingsTest,
                             public ::testing::WithParamInterface<FoundRow> {};

TEST_P(InstalledStartUpTest, OpensThePortOfTheFirstFileFound) {
    const FoundRow& row = GetParam();
    if (row.userFile) {
        // Opening a file for writing does not create its parent directories.
        fs::create_directories(user.parent_path());
        WriteFile(user, kUser);
    }
    if (row.systemFile) {
        fs::create_directories(system.parent_path());
        WriteFile(system, kSystem);
    }
    Install(row.besideFile);

    StartTool(Locate());
    ExpectOpenedAt(row.port, row.rate);
}

// Each row takes away the file that won in the row before: without the user's 5,4800 the tool
// opens 4 at 9600, and without that one 12 at 19200.
INSTANTIATE_TEST_SUITE_P(
    Lookup, InstalledStartUpTest,
    ::testing::Values(FoundRow{"UserFileFirst", true, true, true, 5, 4800},
                      FoundRow{"BesideTheProgramNext", false, true, true, 4, 9600},
                      FoundRow{"SystemDefaultLast", false, false, true, 12, 19200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstalledSettingsTest, NoFileAnywhereReportsTheStartUpErrorAsBefore) {
    Install(false);
    StartTool(Locate());
    ASSERT_EQ(messages.size(), 1U);
    // With no file there is no port to name, so the message says port 0.
    EXPECT_EQ(messages[0].text, std::string(msg::kStartupErrorHead) + "0" + msg::kStartupErrorTail);
    EXPECT_EQ(messages[0].title, msg::kStartupErrorTitle);
    EXPECT_FALSE(tool().port().PortOpen());
}

TEST_F(InstalledSettingsTest, SaveGoesToTheUserFileAndLeavesTheOthersUntouched) {
    fs::create_directories(system.parent_path());
    WriteFile(system, kSystem);
    Install(true);
    StartTool(Locate());
    ExpectOpenedAt(4, 9600);

    Pick("Combo1", 11);  // COM12
    Pick("Combo2", 3);   // 19200
    Click("cmdCom");
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].text, msg::kSaved);
    // Nothing in this test creates the user's directory, so the tool has made it together with the
    // file.
    EXPECT_EQ(ReadFile(user), "12,19200\r\n");
    EXPECT_EQ(ReadFile(beside), kBeside);
    EXPECT_EQ(ReadFile(system), kSystem);

    // The next start finds the saved settings first.
    StopTool();
    messages.clear();
    // The saved 12,19200 is also what the system default holds, so opening it would not show which
    // file was read. 5,4800 stands in the user's file alone.
    WriteFile(user, "5,4800\r\n");
    StartTool(Locate());
    ExpectOpenedAt(5, 4800);
}

}  // namespace
}  // namespace kt7604::testing
