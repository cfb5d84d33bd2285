// The whole tool against the simulator's fault injection: replies dropped, with a bad check
// code, cut short, split in two, after stray bytes, or late; and the sensor killed and started
// again. What the window shows must be what the reply handler makes of the bytes that came,
// and polling must go on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "sim/frame.h"
#include "tests/e2e/sim_tool_fixture.h"
#include "tests/support/scripted_port.h"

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

    // Bytes of several logged writes, joined.
    static std::vector<std::uint8_t> Joined(const std::vector<std::string>& writes) {
        std::vector<std::uint8_t> bytes;
        for (const std::string& w : writes) {
            const std::vector<std::uint8_t> part = Bytes(w);
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        return bytes;
    }
};

TEST_F(FaultTest, DroppedReplyLeavesTheQueryAwaitedAndTheNextReplyIsDecoded) {
    StartWithSim({"--drop-every", "2"});
    std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));
    EXPECT_TRUE(ShowsDataOf(Received(), 15, Values()));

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
    EXPECT_EQ(Text("txtState"), " " + LoggedSince(mark, "tx").at(0));
    EXPECT_TRUE(ShowsDataOf(Received(), 15, Values()));
    EXPECT_EQ(FrontLamp(), "imgConnected");
    EXPECT_TRUE(messages.empty());
}

TEST_F(FaultTest, ReplyWithABadCheckCodeIsDecodedAllTheSame) {
    StartWithSim({"--bad-crc-every", "1"});
    const int before = RxEvents();
    const std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));
    const std::string reply = LoggedSince(mark, "tx").at(0);
    EXPECT_FALSE(sim::CrcMatches(Bytes(reply))) << reply;
    EXPECT_EQ(Text("txtState"), " " + reply);
    EXPECT_TRUE(ShowsDataOf(Bytes(reply), 15, Values()));
    EXPECT_EQ(RxEvents(), before + 1 + DecodeAsData(Bytes(reply), 15).counted);
    EXPECT_EQ(FrontLamp(), "imgConnected");
}

TEST_F(FaultTest, ShortReplyNeverReachesTheThresholdAndTheNextRequestDiscardsIt) {
    StartWithSim({"--short-every", "2"});
    std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));

    const int before = RxEvents();
    mark = Query();
    ASSERT_TRUE(WaitFor([&] { return !LoggedSince(mark, "tx").empty(); }));
    const std::string cut = LoggedSince(mark, "tx")[0];
    ASSERT_EQ(Bytes(cut).size(), 7U) << cut;
    // All seven bytes are in, short of the fifteen the threshold asks for.
    ASSERT_TRUE(WaitFor([&] { return tool().port().InBufferCount() == 7; }));
    ExpectAwaiting(before);

    mark = Query();
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), " " + LoggedSince(mark, "tx").at(0)) << "no stale bytes before it";
    EXPECT_TRUE(ShowsDataOf(Received(), 15, Values()));
}

TEST_F(FaultTest, ShortReplyThatReachesTheUploadThresholdDecodesOnlyItsCompletePairs) {
    StartWithSim({"--short-every", "1"});
    // Nine registers expect 23 bytes; upload mode, chosen before the reply comes, lowers the
    // threshold to 11, which the first half of the reply (11 bytes) reaches.
    Type("txtDataLength", "9");
    Type("txtValue(4)", "-");
    const int before = RxEvents();
    const std::size_t mark = Query();
    Click("Command1");
    ASSERT_TRUE(Handled(mark));

    const std::string cut = LoggedSince(mark, "tx").at(0);
    ASSERT_EQ(Bytes(cut).size(), 11U) << cut;
    EXPECT_EQ(Text("txtState"), " " + cut);
    const std::vector<std::string> opened = {"0", "0", "0", "0", "-"};
    EXPECT_TRUE(ShowsDataOf(Bytes(cut), 23, opened));
    EXPECT_EQ(Values()[4], "-") << "the fifth pair did not arrive";
    EXPECT_EQ(RxEvents(), before + 1 + 3);
}

TEST_F(FaultTest, SplitReplyIsDecodedOnceWhenItsSecondPartCompletesIt) {
    StartWithSim({"--split-every", "1"});
    RecordNotifications();
    const int before = RxEvents();
    const std::size_t mark = Query();
    ASSERT_TRUE(
        WaitFor([&] { return LoggedSince(mark, "tx").size() == 2 && !notifications.empty(); }));

    const std::vector<std::uint8_t> whole = Joined(LoggedSince(mark, "tx"));
    ASSERT_EQ(whole.size(), 15U);
    EXPECT_EQ(notifications, std::vector<std::string>{" " + Hex(whole)});
    EXPECT_TRUE(ShowsDataOf(whole, 15, Values()));
    EXPECT_EQ(RxEvents(), before + 1 + DecodeAsData(whole, 15).counted);
}

TEST_F(FaultTest, SplitReplyWhoseFirstPartReachesTheThresholdIsDecodedAsTwoReplies) {
    // The gap is far longer than the window takes to handle the first part.
    StartWithSim({"--split-every", "1", "--split-gap-ms", "500"});
    RecordNotifications();
    Type("txtDataLength", "9");
    const int before = RxEvents();
    const std::size_t mark = Query();
    Click("Command1");
    ASSERT_TRUE(WaitFor([&] { return notifications.size() == 2; }));

    const std::vector<std::string> parts = LoggedSince(mark, "tx");
    ASSERT_EQ(parts.size(), 2U);
    EXPECT_EQ(notifications, (std::vector<std::string>{" " + parts[0], " " + parts[1]}));
    // Each part is read as a reply of its own: the second from its own byte 3 on.
    EXPECT_TRUE(ShowsDataOf(Bytes(parts[1]), 23, Values()));
    EXPECT_EQ(RxEvents(), before + 2 + DecodeAsData(Bytes(parts[0]), 23).counted +
                              DecodeAsData(Bytes(parts[1]), 23).counted);
}

TEST_F(FaultTest, StrayBytesBeforeAReplyShiftWhatIsDecoded) {
    StartWithSim({"--stray-every", "1"});
    const int before = RxEvents();
    const std::size_t mark = Query();
    ASSERT_TRUE(Handled(mark));
    const std::string sent = LoggedSince(mark, "tx").at(0);
    EXPECT_EQ(sent.substr(0, 18), "00 FF 5A 01 03 0A ");
    EXPECT_EQ(Text("txtState"), " " + sent);
    EXPECT_TRUE(ShowsDataOf(Bytes(sent), 15, Values()));
    EXPECT_EQ(Values()[0], "259") << "station and function code read as the first value";
    EXPECT_EQ(RxEvents(), before + 1 + DecodeAsData(Bytes(sent), 15).counted);
}

TEST_F(FaultTest, LateReplyIsDecodedWhenItComes) {
    StartWithSim({"--delay-ms", "150"});
    const std::size_t mark = Query();
    EXPECT_EQ(FrontLamp(), "ImgYellow");
    ASSERT_TRUE(Handled(mark));
    EXPECT_EQ(Text("txtState"), " " + LoggedSince(mark, "tx").at(0));
    EXPECT_TRUE(ShowsDataOf(Received(), 15, Values()));
    EXPECT_EQ(FrontLamp(), "imgConnected");
}

TEST_F(FaultTest, FramesPushedBeforeThePortOpenedAreNotTakenForALaterOne) {
    // The sensor pushes every 100 ms into a line that the tool has not opened yet (comm.set
    // names a port that no list entry matches).
    const std::filesystem::path state = UploadingSimState();
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--state", state.string()});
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
    EXPECT_TRUE(ShowsDataOf(Received(), 15, Values()));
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
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--link", link});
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

    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->ok());
    Pick("Combo1", kPort - 1);
    EXPECT_TRUE(tool().port().PortOpen());
    EXPECT_TRUE(tool().state().linkActive);
    // Polling carries on without a new start.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> replies = sim->Logged("tx");
        return replies.size() >= 3 && Text("txtState") == " " + replies.back();
    }));
    EXPECT_TRUE(ShowsDataOf(Received(), 15, Values()));
    EXPECT_EQ(FrontLamp(), "imgConnected");
    EXPECT_EQ(messages.size(), 2U);
}

}  // namespace
}  // namespace kt7604::testing
