/*
 * Tests what SaveSettings does to the port, comm.set, the message list and the shared state. A
 * save closes the port, then sets the chosen number and rate, reopens it and writes the file last.
 * A missing port entry, or a port that stays open after the close, ends the save before the write.
 * A refused rate or a failed open does not stop it, so the file can hold a setting that the port
 * is not using.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "tests/support/read_only_dir.h"
#include "tests/window_engine/port_setup_fixture.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class SettingsSaveTest : public testing::PortSetupFixture {
protected:
    // Picks entries without running the port selection, as a test of the save alone.
    void Pick(int portEntry, int baudEntry) {
        // Port entry n stands for COM(n+1), and baud entries 0 to 3 are 4800, 9600, 14400 and
        // 19200; -1 means nothing selected. Plain assignment is needed here, because SetListIndex
        // would run the port selection and open the port.
        window.combo1.index = portEntry;
        window.combo2.index = baudEntry;
    }
};

TEST_F(SettingsSaveTest, WritesTheLineOpensThePortAndReportsSuccess) {
    port.existingPorts = {12};
    OpenPort();
    WriteSettings("4,9600\r\n");
    Pick(11, 3);  // COM12, 19200
    SaveSettings(form, settingsFile);

    EXPECT_EQ(FileContent(settingsFile), "12,19200\r\n");
    // The write leaves no second file beside comm.set.
    EXPECT_THAT(DirectoryEntries(), ElementsAre(kCommSetFileName));
    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0].text, msg::kSaved);
    EXPECT_EQ(window.messages[0].title, msg::kSavedTitle);
    EXPECT_EQ(window.messages[0].icon, MsgIcon::None);
    // The close has to come first, because the port number can change only while the port is
    // closed.
    EXPECT_THAT(port.log, ElementsAre("PortOpen=False", "CommPort=12", "Settings=19200,N,8,1",
                                      "PortOpen=True", "RThreshold=1", "InputMode=1"));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(state.CommNum, 12);
    EXPECT_EQ(state.CommRate, 19200);
    EXPECT_TRUE(state.linkActive);
}

TEST_F(SettingsSaveTest, WithoutABaudEntrySaves4800) {
    state.CommRate = 9600;
    Pick(0, -1);
    // Neither the typed text nor the rate already in the state counts: with index -1 the save
    // falls back to 4800, and that also replaces the 9600 in the state.
    window.combo2.Type("9600");
    SaveSettings(form, settingsFile);
    EXPECT_EQ(FileContent(settingsFile), "1,4800\r\n");
    EXPECT_EQ(state.CommRate, 4800);
    EXPECT_EQ(port.settings(), "4800,N,8,1");
}

TEST_F(SettingsSaveTest, WithoutAPortEntryAsksForOneAndWritesNothing) {
    OpenPort();
    Pick(-1, 1);
    SaveSettings(form, settingsFile);
    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0].text, msg::kChoosePort);
    EXPECT_EQ(window.messages[0].title, "");
    // The close runs before the check for a port entry, so even a save that is turned down has
    // closed the port.
    EXPECT_THAT(port.log, ElementsAre("PortOpen=False"));
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
}

TEST_F(SettingsSaveTest, PortStillOpenAfterTheCloseIsReportedInUse) {
    port.ForceOpen(true);
    // Refusing PortOpen makes the close fail, so the port is still open when the save looks at it.
    // The single logged PortOpen call below shows that no reopen is tried.
    port.refuse = {"PortOpen"};
    WriteSettings("4,9600\r\n");
    Pick(1, 0);
    SaveSettings(form, settingsFile);

    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0].text, msg::kPortInUse);
    EXPECT_EQ(window.messages[0].title, msg::kPortInUseTitle);
    EXPECT_EQ(window.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(FileContent(settingsFile), "4,9600\r\n");
    EXPECT_FALSE(state.linkActive);
    EXPECT_THAT(port.LogOf("PortOpen"), ElementsAre("PortOpen=False"));
}

TEST_F(SettingsSaveTest, PortThatCannotBeOpenedIsStillSaved) {
    // Held by another program: the open fails, and the next poll reports it.
    port.existingPorts = {};
    Pick(2, 1);
    SaveSettings(form, settingsFile);

    EXPECT_THAT(window.MessageTexts(), ElementsAre(msg::kSaved));
    EXPECT_EQ(FileContent(settingsFile), "3,9600\r\n");
    EXPECT_FALSE(port.PortOpen());
    EXPECT_TRUE(state.linkActive);
}

TEST_F(SettingsSaveTest, RefusedRateLeavesTheLineSettingsButIsSaved) {
    port.refuse = {"Settings"};
    Pick(0, 2);  // 14400
    SaveSettings(form, settingsFile);
    EXPECT_EQ(port.settings(), "9600,N,8,1");
    EXPECT_EQ(FileContent(settingsFile), "1,14400\r\n");
    EXPECT_THAT(window.MessageTexts(), ElementsAre(msg::kSaved));
}

// A save whose comm.set cannot be written says so, names the file and the reason, and keeps
// what was there.
class FailedSaveTest : public SettingsSaveTest {
protected:
    // An ASSERT failing in here returns from this helper only, and the calling test goes on. The
    // expected text is the fixed head, the path and a line break, followed somewhere by the
    // system's wording for the reason.
    void ExpectFailureMessage(const std::filesystem::path& file, std::errc reason) {
        ASSERT_EQ(window.messages.size(), 1U);
        const testing::Message& shown = window.messages[0];
        EXPECT_THAT(shown.text, StartsWith(std::string(msg::kSaveFailed) + file.string() + "\n"));
        EXPECT_THAT(shown.text, HasSubstr(std::make_error_code(reason).message()));
        EXPECT_EQ(shown.title, msg::kSaveFailedTitle);
        EXPECT_EQ(shown.icon, MsgIcon::Warning);
        // The port steps ran before the write, as on success.
        EXPECT_TRUE(port.PortOpen());
        EXPECT_TRUE(state.linkActive);
    }
};

TEST_F(FailedSaveTest, DirectoryInPlaceOfCommSet) {
    std::filesystem::create_directory(settingsFile);
    Pick(3, 1);
    SaveSettings(form, settingsFile);
    ExpectFailureMessage(settingsFile, std::errc::is_a_directory);
    EXPECT_TRUE(std::filesystem::is_directory(settingsFile));
    EXPECT_THAT(DirectoryEntries(), ElementsAre(kCommSetFileName));
}

TEST_F(FailedSaveTest, ParentIsARegularFile) {
    WriteFile(dir.path() / "plain", "not a directory");
    const std::filesystem::path file = dir.path() / "plain" / kCommSetFileName;
    Pick(3, 1);
    SaveSettings(form, file);
    ExpectFailureMessage(file, std::errc::not_a_directory);
    EXPECT_EQ(FileContent(dir.path() / "plain"), "not a directory");
}

TEST_F(FailedSaveTest, ReadOnlyDirectoryKeepsTheOldFile) {
    // The old comm.set is written by the callback handed to the guard. The guard also supplies the
    // expected error, and the test is skipped with its explanation when it reports that it is not
    // ok.
    const testing::ReadOnlyDirectory readOnly(dir.path(), [this] { WriteSettings("1,9600\r\n"); });
    if (!readOnly.ok()) {
        GTEST_SKIP() << readOnly.why();
    }
    Pick(3, 3);
    SaveSettings(form, settingsFile);
    ExpectFailureMessage(settingsFile, readOnly.refusal());
    EXPECT_EQ(FileContent(settingsFile), "1,9600\r\n");
}

}  // namespace
}  // namespace kt7604
