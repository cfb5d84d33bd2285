// comm.set gone wrong, through the real window: what the start-up reports for each broken
// file, and what a save that cannot write reports, with the old file left whole.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/e2e/tool_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tmpfs_mount.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

namespace fs = std::filesystem;

// The port is taken as text and set unchanged between the two fixed halves, so a row can expect
// "-3" or "300" exactly as the message shows it.
std::string StartupError(const std::string& port) {
    return std::string(msg::kStartupErrorHead) + port + msg::kStartupErrorTail;
}

// The last line is the system's own wording for the errno value, so EISDIR, EROFS and ENOSPC each
// give a different expected text.
std::string SaveError(const fs::path& file, int error) {
    return std::string(msg::kSaveFailed) + file.string() + "\n" +
           std::generic_category().message(error);
}

// Files in `directory` other than `keep`: what a failed save must not leave behind.
std::vector<std::string> OthersIn(const fs::path& directory, const fs::path& keep) {
    // Entries are compared as whole paths, so `keep` must be spelled with the same `directory` in
    // front. Subdirectories are listed but not entered, and the order of the names is unspecified,
    // which matters once more than one is expected.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(directory)) {
        if (e.path() != keep) {
            names.push_back(e.path().filename().string());
        }
    }
    return names;
}

// Puts COM4 and COM12 on two separate pseudo-terminals before the test body starts the tool. The
// port in the old file and the port picked for the save can then both be opened, and what fails is
// the file alone.
class SettingsFileTest : public ToolFixture {
protected:
    void SetUp() override {
        MapPort(4, pty.DevicePath());
        MapPort(12, other.DevicePath());
    }

    // Picks COM12 and 19200 and clicks the save.
    void SaveCom12At19200() {
        // Entries count from 0 and start at COM1, so COM n is index n - 1.
        Pick("Combo1", 11);
        Pick("Combo2", 3);
        Click("cmdCom");
    }

    void ExpectSaveFailed(const fs::path& file, int error) {
        // back() on an empty vector is undefined, so this check has to end the helper. It returns
        // from the helper only; the calling test goes on.
        ASSERT_FALSE(messages.empty());
        const ShownMessage& m = messages.back();
        EXPECT_EQ(m.text, SaveError(file, error));
        EXPECT_EQ(m.title, msg::kSaveFailedTitle);
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        EXPECT_NE(m.text, msg::kSaved);
        // The port is set up all the same.
        EXPECT_TRUE(tool().port().PortOpen());
        EXPECT_TRUE(tool().state().linkActive);
        EXPECT_EQ(tool().state().CommNum, 12);
    }

    // Behind COM4, with `other` behind COM12. Both are destroyed before the base class, but the
    // tool is gone by then, since TearDown resets it first.
    PtyPair pty;
    PtyPair other;
};

// The two expected outcomes show how far the start-up got. For "4,fast" the port was read and the
// rate was not, giving 4 and "2"; for "4,1234" both were read and the rate failed later, giving 4
// and "1".
struct BrokenFileRow {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    const char* namedPort;               // the port the message names
    const char* station;                 // "1" once the start-up got past reading the file
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name, so it
// has to stay in the namespace of BrokenFileRow.
void PrintTo(const BrokenFileRow& row, std::ostream* os) {
    *os << row.name;
}

class BrokenCommSetTest : public SettingsFileTest,
                          public ::testing::WithParamInterface<BrokenFileRow> {};

TEST_P(BrokenCommSetTest, StartUpReportsThePortAndTheWindowOpensWithTheLinkInactive) {
    const BrokenFileRow& row = GetParam();
    // An empty optional leaves the file absent, while "" creates one of zero bytes. Both are rows,
    // and both must end in the same report.
    if (row.content) {
        WriteFile(SettingsFile(), *row.content);
    }
    StartTool();

    // Fatal, because the lines below index messages[0].
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].text, StartupError(row.namedPort));
    EXPECT_EQ(messages[0].title, msg::kStartupErrorTitle);
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_FALSE(tool().state().linkActive);
    // -1 is Qt's index for no selection. It is expected even where the file names port 4, which
    // the list does have as an entry.
    EXPECT_EQ(SelectedEntry("Combo1"), -1);
    EXPECT_EQ(Text("txtStationID"), row.station);
    EXPECT_EQ(FrontLamp(), "imgNotConnected");
    if (row.content) {
        EXPECT_EQ(ReadFile(SettingsFile()), *row.content) << "the start-up only reads";
    }
}

// Down to TooLargeToBeOurs the reading itself fails (station "2"); from PortZero on, both numbers
// are read and the start-up fails afterwards (station "1"). 40000 and 115200 are above 32767, the
// largest signed 16-bit value, while -3 and 300 fit and are named in the message. The byte order
// mark is a literal of its own because a hex escape runs on over hex digits and would take in the
// 4 that follows.
INSTANTIATE_TEST_SUITE_P(
    BrokenCommSet, BrokenCommSetTest,
    ::testing::Values(BrokenFileRow{"Missing", std::nullopt, "0", "2"},
                      BrokenFileRow{"Empty", "", "0", "2"},
                      BrokenFileRow{"Garbage", "kt7604\r\n", "0", "2"},
                      BrokenFileRow{"ByteOrderMark",
                                    "\xEF\xBB\xBF"
                                    "4,9600\r\n",
                                    "0", "2"},
                      BrokenFileRow{"RateNotANumber", "4,fast\r\n", "4", "2"},
                      BrokenFileRow{"ThreeValues", "4,9600,1\r\n", "4", "2"},
                      BrokenFileRow{"PortBeyond16Bits", "40000,9600\r\n", "0", "2"},
                      BrokenFileRow{"RateBeyond16Bits", "4,115200\r\n", "4", "2"},
                      BrokenFileRow{"TooLargeToBeOurs", "4,9600\r\n" + std::string(5000, ' '), "0",
                                    "2"},
                      BrokenFileRow{"PortZero", "0,9600\r\n", "0", "1"},
                      BrokenFileRow{"PortNegative", "-3,9600\r\n", "-3", "1"},
                      BrokenFileRow{"PortBeyondTheLastPort", "300,9600\r\n", "300", "1"},
                      BrokenFileRow{"RateNegative", "4,-9600\r\n", "4", "1"},
                      BrokenFileRow{"RateNoLineTakes", "4,1234\r\n", "4", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFileFailsTheStartUpAndTheSave) {
    // A directory can be neither read as a settings file nor written as one. The start-up then
    // reports port 0, as for a missing file, and the save reports EISDIR.
    fs::create_directory(SettingsFile());
    StartTool();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{StartupError("0")});

    SaveCom12At19200();
    // The first message is the start-up's and the second the save's; picking the port and the rate
    // adds none.
    ASSERT_EQ(messages.size(), 2U);
    ExpectSaveFailed(SettingsFile(), EISDIR);
    EXPECT_TRUE(fs::is_directory(SettingsFile()));
    EXPECT_TRUE(OthersIn(dir.path(), SettingsFile()).empty());
}

// Root writes into a directory without write permission, so read-only is made by the file
// system: a tmpfs remounted read-only.
TEST_F(SettingsFileTest, SaveOnAReadOnlyFileSystemKeepsTheOldFile) {
    TmpfsMount fsMount(dir.path() / "ro", "size=64k");
    if (!fsMount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(fsMount.error());
    }
    const fs::path file = dir.path() / "ro" / "comm.set";
    WriteFile(file, "4,9600\r\n");
    // The old file is written before this step, because afterwards no write into the mount
    // succeeds, the test's own included.
    ASSERT_TRUE(fsMount.RemountReadOnly()) << std::strerror(errno);
    StartTool(file);
    // The streamed text is evaluated only when the check fails, that is when there is a first
    // message, so front() is not reached on an empty list.
    ASSERT_TRUE(messages.empty()) << messages.front().text;
    ASSERT_TRUE(tool().port().PortOpen());

    SaveCom12At19200();
    ASSERT_EQ(messages.size(), 1U);
    ExpectSaveFailed(file, EROFS);
    EXPECT_EQ(ReadFile(file), "4,9600\r\n");
}

TEST_F(SettingsFileTest, SaveOnAFullDiskKeepsTheOldFileWhole) {
    // With so little room the loop below needs only a few blocks of 4096 bytes to fill the file
    // system.
    TmpfsMount fsMount(dir.path() / "full", "size=16k");
    if (!fsMount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(fsMount.error());
    }
    const fs::path file = dir.path() / "full" / "comm.set";
    WriteFile(file, "4,9600\r\n");
    // Fill every block that is left.
    {
        const int fd =
            ::open((dir.path() / "full" / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        // A write that fits only in part returns the smaller count and the loop goes on; it ends
        // at the first call that writes nothing.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Kept before close(), which may set errno itself.
        const int error = errno;
        ::close(fd);
        // With another error the disk might still have room, and the save below would not be
        // tested against a full one.
        ASSERT_EQ(error, ENOSPC);
    }
    StartTool(file);
    ASSERT_TRUE(messages.empty()) << messages.front().text;

    SaveCom12At19200();
    ASSERT_EQ(messages.size(), 1U);
    ExpectSaveFailed(file, ENOSPC);
    EXPECT_EQ(ReadFile(file), "4,9600\r\n");
    // The test's own filler is the one name allowed beside comm.set. A second name would be
    // something the failed save left behind.
    EXPECT_EQ(OthersIn(dir.path() / "full", file), std::vector<std::string>{"filler"});
}

}  // namespace
}  // namespace kt7604::testing
