// Every operation of the window, clicked for real, against the simulated sensor: what goes
// on the line, what comes back, and what the window makes of it.

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/sim_tool_fixture.h"
#include "tests/support/scripted_port.h"
#include "ui/window_texts.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

using OperationsTest = SimToolTest;

const std::string kQuery = "01 03 00 00 00 05 85 C9";

int Number(const std::string& text) {
    return std::stoi(text);
}

TEST_F(OperationsTest, SingleQueryShowsTheFiveValuesTheSimulatorSent) {
    StartWithSim();
    Click("comDoOnce");
    // Before the reply: the request is shown, three boxes red, the lamp yellow.
    EXPECT_EQ(Text("txtCommand"), kQuery + " ");
    EXPECT_EQ(FrontLamp(), "ImgYellow");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(TextColor(QStringLiteral("txtValue(%1)").arg(k)), QColor(Qt::red)) << k;
    }

    ASSERT_TRUE(WaitFor([&] { return FrontLamp() == "imgConnected"; }));
    EXPECT_EQ(sim->Logged("rx"), std::vector<std::string>{kQuery});
    EXPECT_EQ(sim->Logged("tx"), std::vector<std::string>{kServedReply});
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));
    // One notification, and one count for each of the values 1 to 4.
    EXPECT_EQ(Caption("lblErrCounter"), "5");
}

TEST_F(OperationsTest, CyclicPollingAt50msKeepsTheCountersAdvancing) {
    StartWithSim();
    Type("txtTimerSet", "50");
    Click("cmdOneM");
    EXPECT_EQ(Caption("lblCounter"), "1");
    EXPECT_EQ(Caption("lblErrCounter"), "1");
    EXPECT_EQ(tool().window().Timer2().Interval(), 50);

    ASSERT_TRUE(WaitFor([&] { return Number(Caption("lblCounter")) >= 8 && RxEvents() >= 30; }))
        << "counter " << Caption("lblCounter") << ", receive counter " << RxEvents();
    Click("cmdStopOnce");
    EXPECT_FALSE(tool().window().Timer2().Enabled());
    EXPECT_TRUE(messages.empty());

    // Each tick counts before it sends, and the first tick comes one interval after the start:
    // every request sent reaches the sensor, one per tick.
    const int ticks = Number(Caption("lblCounter")) - 1;
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(sim->Logged("rx").size()) >= ticks; }));
    const std::vector<std::string> requests = sim->Logged("rx");
    EXPECT_EQ(static_cast<int>(requests.size()), ticks);
    for (const std::string& r : requests) {
        EXPECT_EQ(r, kQuery);
    }
    // The window shows the answer to the last of them.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> replies = sim->Logged("tx");
        return static_cast<int>(replies.size()) == ticks &&
               Text("txtState") == " " + replies.back();
    }));
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_EQ(FrontLamp(), "imgConnected");
}

TEST_F(OperationsTest, ActiveUploadDecodesPushedFramesWithoutSendingAnything) {
    StartWithSim();
    // Upload every 100 ms (row 2 = 1), then upload mode (row 1 = 2).
    for (const auto& [row, value] : {std::pair{2, "1"}, std::pair{1, "2"}}) {
        Type(QStringLiteral("txtsetValue(%1)").arg(row), value);
        Click(QStringLiteral("cmdSet(%1)").arg(row));
        const std::string echo = WithCrc({1, 6, 0x0A, static_cast<std::uint8_t>(row + 5), 0,
                                          static_cast<std::uint8_t>(std::stoi(value))});
        ASSERT_TRUE(WaitFor([&] { return Text("txtState") == " " + echo; })) << row;
    }
    // A query of five registers leaves 15 as the reply length that pushed frames are read by.
    Click("comDoOnce");
    ASSERT_TRUE(WaitFor([&] { return FrontLamp() == "imgConnected"; }));

    const std::size_t mark = sim->LogSize();
    const std::string command = Text("txtCommand");
    const int before = RxEvents();
    Click("Command1");
    RecordNotifications();
    EXPECT_EQ(tool().port().RThreshold(), 11);
    ASSERT_TRUE(WaitFor([&] { return notifications.size() >= 2; }));

    // Each notification brought one pushed frame, decoded as five values.
    const std::vector<std::string> pushed = LoggedSince(mark, "push");
    for (const std::string& n : notifications) {
        EXPECT_TRUE(IsOneOf(n, pushed)) << n;
    }
    EXPECT_EQ(notifications.back(), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_GE(RxEvents(), before + 2 * 5);
    EXPECT_TRUE(LoggedSince(mark, "rx").empty()) << "upload mode sends nothing";
    EXPECT_EQ(Text("txtCommand"), command);
    EXPECT_EQ(FrontLamp(), "imgConnected");
}

TEST_F(OperationsTest, ActiveUploadRightAfterStartUpDecodesThreeValues) {
    // The sensor already pushes every 100 ms when the tool starts.
    const std::filesystem::path state = UploadingSimState();
    StartWithSim({"--state", state.string()});

    const std::size_t mark = sim->LogSize();
    const int before = RxEvents();
    Click("Command1");
    RecordNotifications();
    ASSERT_TRUE(WaitFor([&] { return notifications.size() >= 2; }));

    const std::vector<std::string> pushed = LoggedSince(mark, "push");
    EXPECT_TRUE(IsOneOf(notifications.back(), pushed)) << notifications.back();
    EXPECT_EQ(notifications.back(), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues({"500", "600", "22", "0", "0"}, 3))
        << "reply length 11 covers three values only";
    // A notification and two counted values for each frame.
    EXPECT_EQ(RxEvents(), before + 3 * static_cast<int>(notifications.size()));
    EXPECT_TRUE(sim->Logged("rx").empty());
}

struct WriteReadRow {
    int row;
    const char* typed;
    std::uint16_t sent;    // the value the write carries
    bool accepted;         // whether the sensor takes it
    const char* readBack;  // what the row shows after a read
};

TEST_F(OperationsTest, ParameterWrittenIsReadBack) {
    StartWithSim();
    const WriteReadRow rows[] = {
        {0, "0.5", 5000, true, "0.5000"},  // travels times 10000
        {2, "37", 37, true, "37"},
        {3, "4", 14, true, "14"},  // row 3 sends 1, 2, 4, 8 as 12..15
        {4, "4", 4, true, "4"},
        {6, "1001", 1001, false, "500"},  // out of the sensor's range: refused, kept at 500
    };
    for (const WriteReadRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.row) + " <- " + r.typed);
        const QString box = QStringLiteral("txtsetValue(%1)").arg(r.row);
        const auto reg = static_cast<std::uint8_t>(r.row + 5);
        const std::size_t mark = sim->LogSize();

        Type(box, r.typed);
        Click(QStringLiteral("cmdSet(%1)").arg(r.row));
        const std::string write = WithCrc({1, 6, 0x0A, reg, static_cast<std::uint8_t>(r.sent >> 8),
                                           static_cast<std::uint8_t>(r.sent & 0xFF)});
        EXPECT_EQ(Text("txtCommand"), write + " ");
        ASSERT_TRUE(WaitFor([&] { return LoggedSince(mark, "tx").size() == 1; }));
        EXPECT_EQ(LoggedSince(mark, "rx"), std::vector<std::string>{write});
        const std::string reply = LoggedSince(mark, "tx")[0];
        if (r.accepted) {
            EXPECT_EQ(reply, write) << "the sensor echoes the write";
            ASSERT_TRUE(WaitFor([&] { return Text("txtState") == " " + reply; }));
        } else {
            // A five-byte exception never reaches the write's threshold of six.
            EXPECT_EQ(reply, WithCrc({1, 0x86, 3}));
        }

        Type(box, "");
        Click(QStringLiteral("cmdREAD(%1)").arg(r.row));
        EXPECT_EQ(Text("txtCommand"), WithCrc({1, 3, 0, reg, 0, 1}) + " ");
        ASSERT_TRUE(WaitFor([&] { return Text(box) == r.readBack; })) << Text(box);
        EXPECT_EQ(FrontLamp(), "imgConnected");
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(OperationsTest, AddressIsReadChangedAndReadAgainAndTheNextQueryGoesThere) {
    StartWithSim({"--address", "7"});
    Click("cmdReadAdd");
    EXPECT_EQ(Text("txtCommand"), "FA 25 02 00 00 01 99 FE ");
    EXPECT_EQ(FrontLamp(), "imgConnected");
    ASSERT_TRUE(WaitFor([&] { return Text("txtSetID(0)") == "7"; }));
    EXPECT_EQ(Text("txtStationID"), "7");

    Type("txtSetID(1)", "9");
    Click("cmdChangeID");
    EXPECT_EQ(Text("txtCommand"), WithCrc({7, 6, 0x0B, 0, 0, 9}) + " ");
    ASSERT_TRUE(WaitFor([&] { return Text("txtSetID(0)") == "9"; }));
    EXPECT_EQ(Text("txtStationID"), "9");

    Type("txtSetID(0)", "1");
    Type("txtStationID", "1");
    Click("cmdReadAdd");
    ASSERT_TRUE(WaitFor([&] { return Text("txtSetID(0)") == "9"; }));
    EXPECT_EQ(Text("txtStationID"), "9");

    const std::size_t mark = sim->LogSize();
    Click("comDoOnce");
    ASSERT_TRUE(WaitFor([&] { return FrontLamp() == "imgConnected"; }));
    EXPECT_EQ(LoggedSince(mark, "rx"), std::vector<std::string>{WithCrc({9, 3, 0, 0, 0, 5})});
    EXPECT_EQ(LoggedSince(mark, "tx"),
              std::vector<std::string>{"09 03 0A 01 F4 02 58 00 16 00 2D 03 F5 1D 9E"});
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_TRUE(messages.empty());
}

TEST_F(OperationsTest, SimulatorPulledAwayMidPollGivesOneMessageAndTheWindowGoesOn) {
    StartWithSim();
    Type("txtTimerSet", "50");
    Click("cmdOneM");
    ASSERT_TRUE(WaitFor([&] { return RxEvents() >= 15; }));

    sim->Kill();
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].text, msg::kPortError);
    EXPECT_EQ(messages[0].title, texts::kAppTitle);
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_FALSE(tool().state().linkActive);
    EXPECT_EQ(FrontLamp(), "imgNotConnected");

    // Polling goes on ticking, silently, and the counter stands still.
    const std::string counter = Caption("lblCounter");
    int ticks = 0;
    const QObject counting;  // ends the connection with this test
    QObject::connect(Find<QTimer>("Timer2"), &QTimer::timeout, &counting, [&ticks] { ++ticks; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 5; }));
    EXPECT_EQ(messages.size(), 1U);
    EXPECT_EQ(Caption("lblCounter"), counter);

    // The window still answers the operator.
    Click("comDoOnce");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{msg::kPortError, msg::kPortError}));
    Click("cmdReadAdd");
    EXPECT_EQ(Text("txtCommand"), "FA 25 02 00 00 01 99 FE ");
    EXPECT_EQ(FrontLamp(), "imgNotConnected");
    EXPECT_EQ(messages.size(), 2U);
}

// A message box is modal: until the operator closes it, the event loop runs inside it. The
// operator here closes each box once `closeWhen` holds.
class ModalMessageTest : public OperationsTest {
protected:
    void Start() {
        StartWithSim();
        dwell.setInterval(20);
        QObject::connect(&dwell, &QTimer::timeout, [this] { ++dwellTicks; });
        dwell.start();
        QObject::connect(Find<QTimer>("Timer2"), &QTimer::timeout, &dwell, [this] { ++polls; });
        window().SetMessagePresenter([this](QWidget*, const QString& text, QMessageBox::Icon,
                                            const QString&, const QString&) {
            messages.push_back({text.toStdString(), QMessageBox::NoIcon, {}, {}});
            deepest = std::max(deepest, ++open);
            const int pollsAtOpen = polls;
            const int dwellAtOpen = dwellTicks;
            const std::string counterAtOpen = Caption("lblCounter");
            WaitFor([&] { return closeWhen(pollsAtOpen, dwellAtOpen); });
            pollsWhileOpen.push_back(polls - pollsAtOpen);
            counterMoved = counterMoved || Caption("lblCounter") != counterAtOpen;
            --open;
        });
    }

    QTimer dwell;  // a clock of the test's own, for the operator's reading time
    int dwellTicks = 0;
    int polls = 0;  // Timer2's timeouts
    std::function<bool(int pollsAtOpen, int dwellAtOpen)> closeWhen;
    int open = 0;
    int deepest = 0;
    std::vector<int> pollsWhileOpen;
    bool counterMoved = false;
};

TEST_F(ModalMessageTest, RefusingTicksShowOneBoxAtATime) {
    Start();
    // A box opened by a tick: the operator reads it for three ticks of the test's clock.
    closeWhen = [this](int, int dwellAtOpen) { return dwellTicks >= dwellAtOpen + 3; };
    // Every tick refuses its query: a data length out of range.
    Type("txtDataLength", "30");
    Type("txtTimerSet", "50");
    Click("cmdOneM");
    ASSERT_TRUE(WaitFor([&] { return messages.size() >= 3 && open == 0; }));
    Click("cmdStopOnce");

    EXPECT_EQ(deepest, 1) << "a box opened while another was open";
    for (const ShownMessage& m : messages) {
        EXPECT_EQ(m.text, msg::kLengthRange);
    }
    EXPECT_FALSE(counterMoved);
    EXPECT_EQ(std::stoi(Caption("lblCounter")), static_cast<int>(messages.size()) + 1);
    EXPECT_TRUE(sim->Logged("rx").empty());
}

TEST_F(ModalMessageTest, PollingPausesWhileTheBoxOfAClickIsOpen) {
    Start();
    // The box of a click: the operator reads it while Timer2 times out three times.
    closeWhen = [this](int pollsAtOpen, int) { return polls >= pollsAtOpen + 3; };
    Type("txtTimerSet", "50");
    Click("cmdOneM");
    ASSERT_TRUE(WaitFor([&] { return RxEvents() >= 10; }));

    // A click refused while polling runs: during its box the ticks come and poll nothing.
    Type("txtSetID(1)", "36");
    Click("cmdChangeID");
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{msg::kTargetAddressRange});
    EXPECT_EQ(pollsWhileOpen, std::vector<int>{3});
    EXPECT_FALSE(counterMoved) << "a tick polled while the box was open";

    // After the box polling goes on by itself.
    const int after = std::stoi(Caption("lblCounter"));
    ASSERT_TRUE(WaitFor([&] { return std::stoi(Caption("lblCounter")) >= after + 3; }));
    Click("cmdStopOnce");
    EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace kt7604::testing
