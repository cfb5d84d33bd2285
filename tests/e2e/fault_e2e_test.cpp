// The whole tool against the simulator's fault injection: replies dropped, with a bad check
// code, cut short, split in two, after stray bytes, or late; and the sensor killed and started
// again. What the window shows must be what the reply handler makes of the bytes that came,
// and polling must go on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/frame.h"
#include "tests/e2e/sim_tool_fixture.h"
#include "tests/support/scripted_port.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

class FaultTest : public SimToolTest {
protected:
    // Clicks comDoOnce; returns the mark of the simulator's log just before the click.
    std::size_t Query() {
        const std::size_t mark = sim->LogSize();
        Click("comDoOnce");
        return mark;
    }

    // Clicks a button while the reply to the request logged after `mark` is still on its way
    // (the simulator is started with a reply delay for it). The simulator logs a reply before
    // it writes it to the line, so a log without it proves that the click came first.
    void ClickBeforeTheReply(const QString& button, std::size_t mark) {
        Click(button);
        ASSERT_TRUE(LoggedSince(mark, "tx").empty()) << "the reply was written before the click";
    }

    // Waits until the reply to the request logged after `mark` has been handled.
    ::testing::AssertionResult Handled(std::size_t mark) {
        if (!WaitFor([&] {
                const std::vector<std::string> replies = LoggedSince(mark, "tx");
                return !replies.empty() && !Text("txtState").empty();
            })) {
            return ::testing::AssertionFailure() << "no reply was handled";
        }
        return ::testing::AssertionSuccess();
    }

    // The window as a query leaves it while its reply is awaited.
    void ExpectAwaiting(int rxEvents) {
        EXPECT_EQ(Text("txtState"), "");
        EXPECT_EQ(FrontLamp(), "ImgYellow");
        EXPECT_EQ(RxEvents(), rxEvents);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(TextColor(QStringLiteral("txtValue(%1)").arg(k)), QColor(Qt::red)) << k;
        }
    }
};

TEST_F(FaultTest, DroppedReplyLeavesTheQueryAwaitedAndTheNextReplyIsDecoded) {
    StartWithSim({"--drop-every", "2"});
    std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));

    const int before = RxEvents();
    mark = Query();
    ASSERT_TRUE(WaitFor([&] {
        for (const SimLogEntry& e : sim->Log()) {
            if (e.text == "reply dropped (fault injection)") {
                return true;
            }
        }
        return false;
    }));
    ExpectAwaiting(before);
    EXPECT_TRUE(LoggedSince(mark, "tx").empty());

    mark = Query();
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_EQ(RxEvents(), before + 5);
    EXPECT_EQ(FrontLamp(), "imgConnected");
    EXPECT_TRUE(messages.empty());
}

TEST_F(FaultTest, ReplyWithABadCheckCodeIsDecodedAllTheSame) {
    StartWithSim({"--bad-crc-every", "1"});
    const int before = RxEvents();
    const std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));
    // The low check-code byte inverted (02 to FD).
    EXPECT_EQ(Text("txtState"), " 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 FD D6");
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_EQ(RxEvents(), before + 5);
    EXPECT_EQ(FrontLamp(), "imgConnected");
}

TEST_F(FaultTest, ShortReplyNeverReachesTheThresholdAndTheNextRequestDiscardsIt) {
    StartWithSim({"--short-every", "2"});
    std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));

    const int before = RxEvents();
    mark = Query();
    ASSERT_TRUE(WaitFor([&] { return !LoggedSince(mark, "tx").empty(); }));
    ASSERT_EQ(LoggedSince(mark, "tx")[0], "01 03 0A 01 F4 02 58");
    // All seven bytes are in, short of the fifteen the threshold asks for.
    ASSERT_TRUE(WaitFor([&] { return tool().port().InBufferCount() == 7; }));
    ExpectAwaiting(before);

    mark = Query();
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply) << "no stale bytes before it";
    EXPECT_TRUE(ShowsValues(kServed));
}

TEST_F(FaultTest, ShortReplyThatReachesTheUploadThresholdDecodesOnlyItsCompletePairs) {
    StartWithSim({"--short-every", "1", "--delay-ms", "300"});
    // Nine registers expect 23 bytes; upload mode, chosen before the reply comes, lowers the
    // threshold to 11, which the first half of the reply (11 bytes) reaches.
    Type("txtDataLength", "9");
    Type("txtValue(4)", "-");
    const int before = RxEvents();
    const std::size_t mark = Query();
    ClickBeforeTheReply("Command1", mark);
    ASSERT_TRUE(Handled(mark));

    // The first half of 01 03 12 01 F4 02 58 00 16 00 2D 03 F5 27 10 00 01 00 0A 01 F4 5F 5C.
    EXPECT_EQ(Text("txtState"), " 01 03 12 01 F4 02 58 00 16 00 2D");
    EXPECT_TRUE(ShowsValues({"500", "600", "22", "45", "-"}, 4)) << "the fifth pair did not arrive";
    EXPECT_EQ(RxEvents(), before + 1 + 3);
}

TEST_F(FaultTest, SplitReplyIsDecodedOnceWhenItsSecondPartCompletesIt) {
    StartWithSim({"--split-every", "1"});
    RecordNotifications();
    const int before = RxEvents();
    const std::size_t mark = Query();
    ASSERT_TRUE(
        WaitFor([&] { return LoggedSince(mark, "tx").size() == 2 && !notifications.empty(); }));

    EXPECT_EQ(LoggedSince(mark, "tx"),
              (std::vector<std::string>{"01 03 0A 01 F4 02 58", "00 16 00 2D 03 F5 02 D6"}));
    EXPECT_EQ(notifications, std::vector<std::string>{std::string(" ") + kServedReply});
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_EQ(RxEvents(), before + 5);
}

TEST_F(FaultTest, SplitReplyWhoseFirstPartReachesTheThresholdIsDecodedAsTwoReplies) {
    // The gap is far longer than the window takes to handle the first part.
    StartWithSim({"--split-every", "1", "--split-gap-ms", "500", "--delay-ms", "300"});
    RecordNotifications();
    Type("txtDataLength", "9");
    const int before = RxEvents();
    const std::size_t mark = Query();
    ClickBeforeTheReply("Command1", mark);
    ASSERT_TRUE(WaitFor([&] { return notifications.size() == 2; }));

    EXPECT_EQ(notifications, (std::vector<std::string>{" 01 03 12 01 F4 02 58 00 16 00 2D",
                                                       " 03 F5 27 10 00 01 00 0A 01 F4 5F 5C"}));
    // Each part is read as a reply of its own: the second from its own byte 3 on (27 10,
    // 00 01, 00 0A, 01 F4 of registers 5..8 shifted by one byte; its fifth pair is cut off).
    EXPECT_TRUE(ShowsValues({"4096", "256", "2561", "62559", "0"}, 4));
    EXPECT_EQ(RxEvents(), before + 2 + 3 + 3);
}

TEST_F(FaultTest, StrayBytesBeforeAReplyShiftWhatIsDecoded) {
    StartWithSim({"--stray-every", "1"});
    const int before = RxEvents();
    const std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), std::string(" 00 FF 5A ") + kServedReply);
    // Station and function code are read as the first value, and so on, one pair early.
    EXPECT_TRUE(ShowsValues({"259", "2561", "62466", "22528", "5632"}));
    EXPECT_EQ(RxEvents(), before + 5);
}

TEST_F(FaultTest, LateReplyIsDecodedWhenItComes) {
    StartWithSim({"--delay-ms", "150"});
    const std::size_t mark = Query();
    EXPECT_EQ(FrontLamp(), "ImgYellow");
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));
    EXPECT_EQ(FrontLamp(), "imgConnected");
}

TEST_F(FaultTest, FramesPushedBeforeThePortOpenedAreNotTakenForALaterOne) {
    // The sensor pushes every 100 ms into a line that the tool has not opened yet (comm.set
    // names a port that no list entry matches).
    const std::filesystem::path state = UploadingSimState();
    sim = std::make_unique<LoggedSim>(std::vector<std::string>{"--state", state.string()});
    ASSERT_TRUE(sim->ok());
    WriteFile(SettingsFile(), "20,9600\r\n");
    MapPort(kPort, sim->path());
    StartTool();
    ASSERT_FALSE(tool().port().PortOpen());
    ASSERT_TRUE(WaitFor([&] { return sim->Logged("push").size() >= 2; }));

    // Opened, the port notifies from the first byte on (threshold 1); nothing is awaited, so
    // each notification only shows what it took.
    const std::size_t mark = sim->LogSize();
    RecordNotifications();
    Pick("Combo1", kPort - 1);
    ASSERT_TRUE(tool().port().PortOpen());
    ASSERT_EQ(tool().port().RThreshold(), 1);
    ASSERT_TRUE(WaitFor([&] { return !notifications.empty(); }));
    const std::vector<std::string> later = LoggedSince(mark, "push");
    EXPECT_TRUE(IsOneOf(notifications[0], later))
        << notifications[0] << " is not one frame pushed after the open";
}

// Cyclic polling through each kind of fault: it keeps sending, every tick one request, and the
// window keeps decoding what comes.
struct PollingRow {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const PollingRow& row, std::ostream* os) {
    *os << row.name;
}

class PollingThroughFaultsTest : public FaultTest,
                                 public ::testing::WithParamInterface<PollingRow> {};

TEST_P(PollingThroughFaultsTest, PollingGoesOn) {
    StartWithSim(GetParam().options);
    RecordNotifications();
    Type("txtTimerSet", "50");
    Click("cmdOneM");
    ASSERT_TRUE(WaitFor([&] {
        return sim->Logged("rx").size() >= 12 && notifications.size() >= 4;
    })) << sim->Logged("rx").size()
        << " requests, " << notifications.size() << " replies handled";
    Click("cmdStopOnce");

    const int ticks = std::stoi(Caption("lblCounter")) - 1;
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(sim->Logged("rx").size()) >= ticks; }));
    EXPECT_EQ(static_cast<int>(sim->Logged("rx").size()), ticks);
    for (const std::string& r : sim->Logged("rx")) {
        EXPECT_EQ(r, "01 03 00 00 00 05 85 C9");
    }
    // Each notification holds writes of the simulator, whole and in the order it made them,
    // each in one notification at most: one reply as the simulator formed it, or, when a reply
    // came later than the next request (on a loaded machine), that reply and what followed it.
    // That the request before each poll discards what a cut reply left is shown, load or not,
    // by ShortReplyNeverReachesTheThresholdAndTheNextRequestDiscardsIt.
    const std::vector<std::string> writes = sim->Logged("tx");
    std::size_t unread = 0;  // the writes before it are shown or were discarded
    for (const std::string& n : notifications) {
        bool found = false;
        for (std::size_t first = unread; first < writes.size() && !found; ++first) {
            std::string run;
            for (std::size_t last = first; last < writes.size() && run.size() < n.size(); ++last) {
                run += " " + writes[last];
                if (run == n) {
                    found = true;
                    unread = last + 1;
                    break;
                }
            }
        }
        EXPECT_TRUE(found) << n << " is no run of the simulator's writes after the ones shown";
    }
    // Where the last notification is one reply, the boxes show its values; the last request
    // may still await its reply (dropped, cut, late): then its boxes are red.
    const std::string served = std::string(" ") + kServedReply;
    const std::string badCrc = " 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 FD D6";
    const std::string stray = " 00 FF 5A";
    const std::vector<std::string> whole = {served, badCrc, stray + served, stray + badCrc};
    if (std::find(whole.begin(), whole.end(), notifications.back()) != whole.end()) {
        const bool shifted = notifications.back().starts_with(stray);
        const int black = Text("txtState") == notifications.back() ? 5 : 0;
        EXPECT_TRUE(ShowsValues(
            shifted ? std::vector<std::string>{"259", "2561", "62466", "22528", "5632"} : kServed,
            black));
    }
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    LineFaults, PollingThroughFaultsTest,
    ::testing::Values(PollingRow{"Dropped", {"--drop-every", "2"}},
                      PollingRow{"BadCheckCode", {"--bad-crc-every", "2"}},
                      PollingRow{"Short", {"--short-every", "2"}},
                      PollingRow{"Split", {"--split-every", "2"}},
                      PollingRow{"StrayBytes", {"--stray-every", "2"}},
                      PollingRow{"LaterThanThePollInterval", {"--delay-ms", "120"}},
                      PollingRow{"AllAtOnce",
                                 {"--drop-every", "5", "--bad-crc-every", "2", "--short-every", "3",
                                  "--split-every", "4", "--stray-every", "7"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, SensorKilledAndStartedAgainOnItsLinkIsPickedUpAfterAPortSelection) {
    const std::string link = (dir.path() / "tty").string();
    sim = std::make_unique<LoggedSim>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->ok());
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(kPort, link);
    StartTool();
    ASSERT_TRUE(tool().port().PortOpen());
    Type("txtTimerSet", "50");
    Click("cmdOneM");
    ASSERT_TRUE(WaitFor([&] { return RxEvents() >= 10; }));

    sim->Kill();
    // A killed simulator leaves its link behind, naming a pseudo-terminal number that the
    // system may give to another test's line at once: the device is gone, and so is its name.
    std::filesystem::remove(link);
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_FALSE(tool().state().linkActive);

    // Picked while the sensor is away: the open fails without a message, the link counts as
    // active, and the next tick finds the port closed.
    const int ticksBefore = std::stoi(Caption("lblCounter"));
    Pick("Combo1", kPort - 1);
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    EXPECT_EQ(messages.size(), 1U);
    ASSERT_TRUE(WaitFor([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1].text, msg::kPortError);
    EXPECT_FALSE(tool().state().linkActive);
    EXPECT_EQ(std::stoi(Caption("lblCounter")), ticksBefore + 1) << "one tick ran its query";

    sim = std::make_unique<LoggedSim>(
        std::vector<std::string>{"--link", link, "--measurements", "501,601,23,46,1014"});
    ASSERT_TRUE(sim->ok());
    Pick("Combo1", kPort - 1);
    EXPECT_TRUE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    // Polling carries on without a new start.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> replies = sim->Logged("tx");
        return replies.size() >= 3 && Text("txtState") == " " + replies.back();
    }));
    // The values of the sensor that came back, not those of the one that went.
    EXPECT_TRUE(ShowsValues({"501", "601", "23", "46", "1014"}));
    EXPECT_EQ(FrontLamp(), "imgConnected");
    EXPECT_EQ(messages.size(), 2U);
}

}  // namespace
}  // namespace kt7604::testing
