/*
 * Tests StartUp, which reads comm.set, configures the closed port, picks the matching list entries
 * and finally sets the receive threshold to 11. Picking a port entry runs the port selection
 * nested inside the start-up, and that selection is what opens the port. Two parameterized suites
 * cover the results: one for contents that are read whole, one for failures, where the steps stop
 * at the first that fails and one message names the port number. The last tests carry the state
 * left by a start-up into a port pick or a save.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/window_engine/port_setup_fixture.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StartUpTest : public testing::PortSetupFixture {
protected:
    // The number between the two fixed parts is the one in state.CommNum when the start-up failed,
    // so it is 0 if no port number was read.
    static std::string FailureText(int commNum) {
        return std::string(msg::kStartupErrorHead) + std::to_string(commNum) +
               msg::kStartupErrorTail;
    }
};

TEST_F(StartUpTest, OpensThePortNamedInCommSetAndArmsTheThreshold) {
    WriteSettings("4,9600\r\n");
    StartUp(form, settingsFile);

    EXPECT_THAT(window.messages, IsEmpty());
    EXPECT_TRUE(window.pictureShowVisible);
    EXPECT_EQ(window.stationID.text, "1");
    // List indexes start at 0 while port numbers start at 1, so COM4 is entry 3.
    EXPECT_EQ(window.combo1.index, 3);
    EXPECT_EQ(window.combo1.text, "COM4");
    EXPECT_EQ(window.combo2.index, 1);
    EXPECT_EQ(window.combo2.text, "9600");
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.CommPort(), 4);
    EXPECT_EQ(port.settings(), "9600,N,8,1");
    // The nested port selection sets the threshold to 1, so the 11 holds only because the start-up
    // sets it again afterwards.
    EXPECT_EQ(port.RThreshold(), 11);
    EXPECT_EQ(state.expectedReplyLength, 11);
    EXPECT_TRUE(state.linkActive);
    EXPECT_EQ(state.pendingOp, kAwaitNothing);
    EXPECT_EQ(state.CommNum, 4);
    EXPECT_EQ(state.CommRate, 9600);
    // Configured while closed, then the nested port selection, then the start-up threshold.
    EXPECT_THAT(port.log, ElementsAre("CommPort=4", "InputMode=1", "InputLen=0", "InBufferCount=0",
                                      "OutBufferCount=0", "SThreshold=0", "RThreshold=1",
                                      "Settings=9600,N,8,1",  // start-up
                                      "CommPort=4", "Settings=9600,N,8,1", "PortOpen=True",
                                      "RThreshold=1", "InputMode=1",  // port selection
                                      "RThreshold=11"));
}

// How the start-up ends for each comm.set content that it reads whole.
struct OutcomeRow {
    const char* name;
    // The views point at string literals, which outlive every copy of the row. A row built from a
    // temporary string would leave them dangling.
    std::string_view content;
    int combo1Index;
    int combo2Index;
    std::string_view combo2Text;
    std::string_view settings;
    bool portOpen;
    bool linkActive;
};

// GoogleTest finds this overload through the row's namespace and prints the case name; without it
// a failure would show the row as raw bytes.
void PrintTo(const OutcomeRow& row, std::ostream* os) {
    *os << row.name;
}

class StartUpOutcomeTest : public StartUpTest, public ::testing::WithParamInterface<OutcomeRow> {};

TEST_P(StartUpOutcomeTest, SelectsOpensAndSetsTheLine) {
    const OutcomeRow& row = GetParam();
    // Port 20 is present so that the row for it fails to open for lack of a list entry, not for
    // lack of a device.
    port.existingPorts = {1, 2, 3, 4, 20};
    WriteSettings(row.content);
    StartUp(form, settingsFile);

    EXPECT_THAT(window.messages, IsEmpty());
    EXPECT_EQ(window.stationID.text, "1");
    EXPECT_EQ(window.combo1.index, row.combo1Index);
    EXPECT_EQ(window.combo2.index, row.combo2Index);
    EXPECT_EQ(window.combo2.text, row.combo2Text);
    EXPECT_EQ(port.settings(), row.settings);
    EXPECT_EQ(port.PortOpen(), row.portOpen);
    EXPECT_EQ(state.linkActive, row.linkActive);
    EXPECT_EQ(port.RThreshold(), 11);
    EXPECT_EQ(state.expectedReplyLength, 11);
}

// A rate that is not listed still reaches the line: 2400 gives the settings 2400,N,8,1 while the
// baud list stays at -1 and keeps its earlier text, 19200. A rate of 0 is replaced by 9600 before
// the list is searched, which is why entry 1 is selected.
INSTANTIATE_TEST_SUITE_P(
    Contents, StartUpOutcomeTest,
    ::testing::Values(
        OutcomeRow{"RateZeroMeans9600", "3,0\r\n", 2, 1, "9600", "9600,N,8,1", true, true},
        OutcomeRow{"RateNotInTheList", "2,2400\r\n", 1, -1, "19200", "2400,N,8,1", true, true},
        OutcomeRow{"HighestListedRate", "1,19200", 0, 3, "19200", "19200,N,8,1", true, true},
        // Port 20 exists but has no entry: nothing selects it, so nothing opens it.
        OutcomeRow{"PortAbove16", "20,9600\r\n", -1, 1, "9600", "9600,N,8,1", false, false}),
    [](const ::testing::TestParamInfo<OutcomeRow>& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, AbsentPortIsLeftToThePortSelectionWhichReportsNothing) {
    // Port 4 is left out, so the open inside the port selection fails. Unlike a refused
    // configuration step, this does not end the start-up: the entry stays selected and the
    // threshold is still set.
    port.existingPorts = {1};
    WriteSettings("4,9600\r\n");
    StartUp(form, settingsFile);

    EXPECT_THAT(window.messages, IsEmpty());
    EXPECT_EQ(window.combo1.index, 3);
    EXPECT_FALSE(port.PortOpen());
    // Marked active regardless; the first poll finds the port closed.
    EXPECT_TRUE(state.linkActive);
    EXPECT_EQ(port.RThreshold(), 11);
}

// Each way the start-up fails: one message naming the port number read so far, and nothing
// after the failing step.
struct FailureRow {
    const char* name;
    std::optional<std::string_view> content;  // nullopt: no comm.set
    std::set<std::string> refuse;
    int namedPort;
    bool stationSet;  // the station box was set to "1" before the failing step
    // The port's log includes the refused call itself, so the last element is the step that
    // failed.
    std::vector<std::string> portLog;
};

void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.name;
}

class StartUpFailureTest : public StartUpTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(StartUpFailureTest, ShowsOneMessageAndLeavesTheLinkInactive) {
    const FailureRow& row = GetParam();
    if (row.content) {
        WriteSettings(*row.content);
    }
    port.refuse = row.refuse;
    // Set beforehand so that the check below proves the start-up cleared it, not that it was never
    // set.
    state.linkActive = true;
    StartUp(form, settingsFile);

    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0].text, FailureText(row.namedPort));
    EXPECT_EQ(window.messages[0].title, msg::kStartupErrorTitle);
    EXPECT_EQ(window.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(state.CommNum, row.namedPort);
    EXPECT_FALSE(state.linkActive);
    EXPECT_TRUE(window.pictureShowVisible);
    // The station box still reads "2" when the file could not be read whole, because it is set
    // between the reading and the first port step.
    EXPECT_EQ(window.stationID.text, row.stationSet ? "1" : "2");
    EXPECT_EQ(port.log, row.portLog);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(window.combo1.index, -1);
    // This text was there before the start-up and does not come from the file; the row that reads
    // port 7 expects it as well.
    EXPECT_EQ(window.combo1.text, "COM4");
    EXPECT_EQ(window.combo2.index, -1);
    EXPECT_EQ(window.combo2.text, "19200");
    EXPECT_EQ(state.expectedReplyLength, 0);
}

const std::vector<std::string> kNoPortCalls;
// The whole configuration of the closed port, ending with the rate. Refusing that last step
// produces exactly this log, with none of the calls of the nested port selection.
const std::vector<std::string> kConfigured{"CommPort=4",      "InputMode=1",        "InputLen=0",
                                           "InBufferCount=0", "OutBufferCount=0",   "SThreshold=0",
                                           "RThreshold=1",    "Settings=9600,N,8,1"};

// Both numbers must fit a signed 16-bit integer, whose largest value is 32767. In "5,38400" the
// port is already stored when the rate fails, so the message names 5. In "65540,9600" the port
// itself fails and stays 0, where wrapping would have given 4. The value -3 fits, so it gets as
// far as the port, which refuses it.
INSTANTIATE_TEST_SUITE_P(
    Causes, StartUpFailureTest,
    ::testing::Values(FailureRow{"Missing", std::nullopt, {}, 0, false, kNoPortCalls},
                      FailureRow{"Empty", "", {}, 0, false, kNoPortCalls},
                      FailureRow{"Garbage", "garbage\r\n", {}, 0, false, kNoPortCalls},
                      FailureRow{"OneNumber", "7\r\n", {}, 7, false, kNoPortCalls},
                      FailureRow{"RateDoesNotFit16Bits", "5,38400\r\n", {}, 5, false, kNoPortCalls},
                      FailureRow{
                          "PortDoesNotFit16Bits", "65540,9600\r\n", {}, 0, false, kNoPortCalls},
                      FailureRow{"PortNumberRefused", "-3,9600\r\n", {}, -3, true, {"CommPort=-3"}},
                      FailureRow{"ReceiverSettingRefused",
                                 "4,9600\r\n",
                                 {"OutBufferCount"},
                                 4,
                                 true,
                                 {"CommPort=4", "InputMode=1", "InputLen=0", "InBufferCount=0",
                                  "OutBufferCount=0"}},
                      FailureRow{"RateRefused", "4,9600\r\n", {"Settings"}, 4, true, kConfigured}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, DirectoryInPlaceOfCommSetIsAMissingFile) {
    std::filesystem::create_directory(settingsFile);
    StartUp(form, settingsFile);
    EXPECT_THAT(window.MessageTexts(), ElementsAre(FailureText(0)));
    EXPECT_THAT(port.log, IsEmpty());
}

TEST_F(StartUpTest, BaudEntryThatIsNoNumberFailsTheStartUp) {
    // The list is searched from the top and each entry is converted to a number. Entry 2 fails
    // before entry 3, the matching 19200, is reached, and the port selection that would open the
    // port does not run.
    window.combo2.entries[2] = "fast";
    WriteSettings("4,19200\r\n");
    StartUp(form, settingsFile);
    EXPECT_THAT(window.MessageTexts(), ElementsAre(FailureText(4)));
    EXPECT_EQ(window.combo2.index, -1) << "the entry after it is not compared";
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(StartUpTest, MissingFileLeavesPickedPortsWithoutALineSetting) {
    StartUp(form, settingsFile);
    port.log.clear();
    // SetListIndex runs the port selection, as a pick by the user does. The failed start-up read
    // no rate, so the state still holds 0.
    window.combo1.SetListIndex(1);
    // Rate 0 gives "0,N,8,1", which the port refuses: the line settings in force stay.
    EXPECT_THAT(port.LogOf("Settings"), ElementsAre("Settings=0,N,8,1"));
    EXPECT_EQ(port.settings(), "9600,N,8,1");
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(state.CommNum, 2);
}

TEST_F(StartUpTest, RateOutsideTheListIsSavedAs4800) {
    WriteSettings("2,2400\r\n");
    StartUp(form, settingsFile);
    // The unlisted 2400 left the baud list at -1, which the save takes as 4800, so both the file
    // and the line change although nobody picked a rate.
    SaveSettings(form, settingsFile);
    EXPECT_EQ(FileContent(settingsFile), "2,4800\r\n");
    EXPECT_EQ(port.settings(), "4800,N,8,1");
}

TEST_F(StartUpTest, PortAbove16CannotBeSavedWithoutPickingAPort) {
    WriteSettings("20,9600\r\n");
    StartUp(form, settingsFile);
    // Port 20 left the port list at -1, so the save asks for a port and stops before it writes.
    SaveSettings(form, settingsFile);
    EXPECT_THAT(window.MessageTexts(), ElementsAre(msg::kChoosePort));
    EXPECT_EQ(FileContent(settingsFile), "20,9600\r\n");
}

}  // namespace
}  // namespace kt7604
