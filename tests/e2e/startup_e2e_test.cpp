// Start-up, port selection and settings save of the whole tool against real pseudo-terminals:
// what comm.set names is opened at the line settings it names, and what the save writes is
// what the next start reads.

#include <gtest/gtest.h>
#include <termios.h>

#include <QSerialPort>
#include <string>

#include "tests/e2e/logged_sim.h"
#include "tests/e2e/tool_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_port.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

using std::chrono::milliseconds;

// Checks the tool from the far side of the line: the bytes of a query as they arrive there, and
// the line settings the tool left on its own side.
class StartupTest : public ToolFixture {
protected:
    // The request that a click on comDoOnce puts on the line, as the far side reads it.
    std::string QueryOnTheLine(PtyPair& line) {
        // Throws away what earlier steps put on the line, so the result holds this click's request
        // alone.
        line.ReadAvailable();
        Click("comDoOnce");
        // The port writes from the event loop, so the loop runs while the far side reads.
        std::vector<std::uint8_t> got;
        // The result of the wait can be ignored: after a timeout the text is too short, and the
        // caller's comparison fails and shows what did arrive.
        WaitUntil(
            [&] {
                const std::vector<std::uint8_t> more = line.ReadAvailable();
                got.insert(got.end(), more.begin(), more.end());
                // A complete query is 8 bytes: station, function, two for the first register, two
                // for the count and two for the check code. It may arrive in pieces, so they are
                // appended until it is whole.
                return got.size() >= 8;
            },
            kArrives);
        return Hex(got);
    }

    void ExpectLine(const PtyPair& line, speed_t speed) {
        const termios t = line.ToolSideTermios();
        EXPECT_EQ(cfgetospeed(&t), speed);
        EXPECT_EQ(cfgetispeed(&t), speed);
        // CSIZE is a mask over several bits, so the masked value is compared with CS8. The parity
        // and stop flags are single bits and only need to be zero.
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & PARENB, 0U) << "no parity";
        EXPECT_EQ(t.c_cflag & CSTOPB, 0U) << "one stop bit";
    }

    PtyPair pty;
};

// The rate on the line and the text in the rate box are separate columns because they can differ:
// at 2400 no entry matches, and the box shows 19200 although the line runs at 2400.
struct OpeningRow {
    const char* name;
    const char* commSet;
    int port;
    speed_t speed;
    int baudEntry;  // -1: none selected
    const char* baudText;
};

void PrintTo(const OpeningRow& row, std::ostream* os) {
    *os << row.name;
}

class StartupOpensTest : public StartupTest, public ::testing::WithParamInterface<OpeningRow> {};

TEST_P(StartupOpensTest, PortNamedInCommSetIsOpenAtItsRate) {
    const OpeningRow& row = GetParam();
    WriteFile(SettingsFile(), row.commSet);
    MapPort(row.port, pty.DevicePath());
    StartTool();

    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_TRUE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    ExpectLine(pty, row.speed);
    // The list starts at COM1, so port 4 is entry 3.
    EXPECT_EQ(SelectedEntry("Combo1"), row.port - 1);
    EXPECT_EQ(Text("Combo1"), "COM" + std::to_string(row.port));
    EXPECT_EQ(SelectedEntry("Combo2"), row.baudEntry);
    EXPECT_EQ(Text("Combo2"), row.baudText);
    EXPECT_EQ(Text("txtStationID"), "1");
    EXPECT_EQ(tool().port().RThreshold(), 11);
    EXPECT_EQ(tool().state().expectedReplyLength, 11);
    EXPECT_EQ(tool().state().pendingOp, 0);
    EXPECT_EQ(FrontLamp(), "imgNotConnected");

    // Station 1 from the station box, function 3, first register 0, five registers, then the check
    // code 85 C9.
    EXPECT_EQ(QueryOnTheLine(pty), "01 03 00 00 00 05 85 C9");
}

// A rate of 0 opens the port at 9600, and 2400 opens it although the list has no such entry (-1).
// " 2 4800" shows that a blank may come first, that a blank may separate the numbers and that the
// line end may be missing.
INSTANTIATE_TEST_SUITE_P(
    OpeningCommSet, StartupOpensTest,
    ::testing::Values(OpeningRow{"Port4At9600", "4,9600\r\n", 4, B9600, 1, "9600"},
                      OpeningRow{"RateZeroMeans9600", "3,0\r\n", 3, B9600, 1, "9600"},
                      OpeningRow{"RateNotInTheList", "4,2400\r\n", 4, B2400, -1, "19200"},
                      OpeningRow{"LastEntryAt19200", "16,19200\r\n", 16, B19200, 3, "19200"},
                      OpeningRow{"BlanksAndNoLineEnd", " 2 4800", 2, B4800, 0, "4800"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, PortAbove16MatchesNoEntryAndStaysClosed) {
    WriteFile(SettingsFile(), "20,9600\r\n");
    // Port 20 has a working device here, so it stays closed because the list ends at COM16 and not
    // because the open failed.
    MapPort(20, pty.DevicePath());
    StartTool();

    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_FALSE(tool().state().linkActive);
    EXPECT_EQ(SelectedEntry("Combo1"), -1);
    // The box shows a text although nothing is selected, so the index is what tells the two states
    // apart.
    EXPECT_EQ(Text("Combo1"), "COM4");

    // Nothing selected: the save refuses, the query finds the port closed.
    Click("cmdCom");
    Click("comDoOnce");
    // One message for each click, in that order; the refused save also leaves the file as it was.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{msg::kChoosePort, msg::kPortError}));
    EXPECT_EQ(FrontLamp(), "imgNotConnected");
    EXPECT_EQ(ReadFile(SettingsFile()), "20,9600\r\n");
}

TEST_F(StartupTest, PortThatCannotBeOpenedIsReportedByTheFirstQueryNotTheStartUp) {
    WriteFile(SettingsFile(), "4,9600\r\n");
    // A path inside the test's own directory that nothing creates, so the open is sure to fail.
    MapPort(4, (dir.path() / "no-such-device").string());
    StartTool();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SelectedEntry("Combo1"), 3);
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive) << "set whether or not the open worked";

    // The query is what finds the port closed: it reports the error and takes linkActive back to
    // false.
    Click("comDoOnce");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_FALSE(tool().state().linkActive);
    EXPECT_EQ(FrontLamp(), "imgNotConnected");
}

TEST_F(StartupTest, MissingCommSetNamesPort0AndAPickedPortOpensAfterwards) {
    MapPort(1, pty.DevicePath());
    StartTool();

    ASSERT_EQ(messages.size(), 1U);
    // Spelled out in full, so this check fails when the message constants change, which
    // comparisons built from those constants would not notice.
    EXPECT_EQ(messages[0].text, "请检查串口端口,串口端口0无法打开!");
    EXPECT_EQ(messages[0].title, msg::kStartupErrorTitle);
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_FALSE(tool().state().linkActive);
    EXPECT_EQ(Text("txtStationID"), "2") << "the start-up ended before it set the station";
    EXPECT_EQ(SelectedEntry("Combo1"), -1);
    EXPECT_EQ(SelectedEntry("Combo2"), -1);
    EXPECT_EQ(Text("Combo2"), "19200");

    // The rate read is 0, which the port refuses: the line keeps the settings in force.
    Pick("Combo1", 0);
    // Still the one message from the start-up; the pick adds none.
    EXPECT_EQ(messages.size(), 1U);
    EXPECT_TRUE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    ExpectLine(pty, B9600);
    // The first byte is the 2 from the station box, and the check code changes with it, from 85 C9
    // to 85 FA.
    EXPECT_EQ(QueryOnTheLine(pty), "02 03 00 00 00 05 85 FA") << "station box still at 2";
}

TEST_F(StartupTest, PickedPortOpensAtTheRateInForceNotTheOneInTheBaudList) {
    PtyPair other;
    WriteFile(SettingsFile(), "4,2400\r\n");
    MapPort(4, pty.DevicePath());
    MapPort(5, other.DevicePath());
    StartTool();
    ASSERT_TRUE(tool().port().PortOpen());

    Pick("Combo2", 3);  // 19200, not saved
    Pick("Combo1", 4);  // COM5
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(tool().state().CommNum, 5);
    // The 19200 picked in the list takes no effect without a save, so COM5 opens at the 2400 read
    // from comm.set.
    ExpectLine(other, B2400);
    // A port opened by the start-up has 11 here, one opened by a pick has 1.
    EXPECT_EQ(tool().port().RThreshold(), 1);
    EXPECT_EQ(QueryOnTheLine(other), "01 03 00 00 00 05 85 C9");
    EXPECT_TRUE(pty.ReadAvailable().empty()) << "the query went to the port picked";
}

TEST_F(StartupTest, SaveWritesThePickedPortAndRateAndTheNextStartReadsThem) {
    PtyPair com12;
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(4, pty.DevicePath());
    MapPort(12, com12.DevicePath());
    StartTool();

    Pick("Combo1", 11);
    Pick("Combo2", 3);
    Click("cmdCom");
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].text, msg::kSaved);
    EXPECT_EQ(messages[0].title, msg::kSavedTitle);
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(ReadFile(SettingsFile()), "12,19200\r\n");
    EXPECT_TRUE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    // Here the picked rate does reach the line, because the save applies it as well as writing it.
    ExpectLine(com12, B19200);
    EXPECT_EQ(QueryOnTheLine(com12), "01 03 00 00 00 05 85 C9");

    // A new start of the tool over the same file.
    StopTool();
    // The list belongs to the fixture and outlives the tool, so the notice of the save has to go
    // before the new start can be checked for silence.
    messages.clear();
    StartTool();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Text("Combo1"), "COM12");
    EXPECT_EQ(Text("Combo2"), "19200");
    EXPECT_TRUE(tool().port().PortOpen());
    EXPECT_EQ(QueryOnTheLine(com12), "01 03 00 00 00 05 85 C9");
}

TEST_F(StartupTest, SaveWithoutAPickedRateWritesTheFirstEntry) {
    WriteFile(SettingsFile(), "4,2400\r\n");
    MapPort(4, pty.DevicePath());
    StartTool();

    Click("cmdCom");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{msg::kSaved});
    // 2400 has no entry, so no rate is selected. The save then takes entry 0, which is 4800, and
    // moves the line from 2400 to it.
    EXPECT_EQ(ReadFile(SettingsFile()), "4,4800\r\n");
    ExpectLine(pty, B4800);
}

TEST_F(StartupTest, SaveWhileAnotherProgramHoldsThePortStillWritesTheFile) {
    PtyPair held;
    QSerialPort holder;  // another program with the device open
    holder.setPortName(QString::fromStdString(held.DevicePath()));
    // QSerialPort opens a device for exclusive use, so while `holder` is open the tool cannot open
    // COM12. It has to hold the device before the tool picks that port.
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(4, pty.DevicePath());
    MapPort(12, held.DevicePath());
    StartTool();

    // The open fails silently; the link counts as active until a poll finds it closed.
    Pick("Combo1", 11);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    Pick("Combo2", 3);
    Click("cmdCom");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{msg::kSaved});
    // The file gets the picked values although the port behind them never opened.
    EXPECT_EQ(ReadFile(SettingsFile()), "12,19200\r\n");
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);

    Click("comDoOnce");
    // The list was not cleared, so the notice of the save still stands before the error from the
    // query.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{msg::kSaved, msg::kPortError}));
    EXPECT_FALSE(tool().state().linkActive);
    EXPECT_EQ(FrontLamp(), "imgNotConnected");
}

}  // namespace
}  // namespace kt7604::testing
