#include "window_engine/data_acquisition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window_engine/operation_fixture.h"
#include "window_engine/messages.h"
#include "window_engine/reply_handler.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;
using testing::Hex;
using testing::OperationFixture;
using testing::RowName;

// The four boxes of the frame "MODBUS设置" and what a query built from them must send.
struct QueryRow {
    std::string name;
    std::string station, function, start, length;
    std::string frame;
    int expected;  // expectedReplyLength and receive threshold
    friend void PrintTo(const QueryRow& row, std::ostream* os) { *os << row.name; }
};

class SingleQueryFrames : public OperationFixture,
                          public ::testing::WithParamInterface<QueryRow> {};

TEST_P(SingleQueryFrames, SendsTheFrameAndAwaitsItsReply) {
    const QueryRow& row = GetParam();
    window.stationID.text = row.station;
    window.funID.text = row.function;
    window.startID.text = row.start;
    window.dataLength.text = row.length;
    EarlierRequest();
    window.value[3].color = kRed;  // only boxes 0 to 2 are painted; 3 and 4 keep their colour

    SingleQuery(form);

    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(OnlyFrame(), row.frame);
    EXPECT_EQ(window.command.text, row.frame + " ");
    EXPECT_EQ(state.commandText, row.frame + " ");
    EXPECT_EQ(state.expectedReplyLength, row.expected);
    EXPECT_EQ(port.RThreshold(), row.expected);
    EXPECT_EQ(state.pendingOp, kAwaitData);
    EXPECT_EQ(window.state.text, "");
    EXPECT_EQ(window.front, Lamp::ImgYellow);
    EXPECT_EQ(window.value[0].color, kRed);
    EXPECT_EQ(window.value[1].color, kRed);
    EXPECT_EQ(window.value[2].color, kRed);
    EXPECT_EQ(window.value[3].color, kRed);
    EXPECT_EQ(window.value[4].color, kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SingleQueryFrames,
    ::testing::Values(
        QueryRow{"window_defaults", "1", "3", "0", "5", "01 03 00 00 00 05 85 C9", 15},
        QueryRow{"station_2", "2", "3", "0", "5", "02 03 00 00 00 05 85 FA", 15},
        QueryRow{"station_2_9_takes_integer_part", "2.9", "3", "0", "5", "02 03 00 00 00 05 85 FA",
                 15},
        QueryRow{"station_256_goes_out_as_0", "256", "3", "0", "5", "00 03 00 00 00 05 84 18", 15},
        QueryRow{"station_minus_half_is_minus_1_goes_out_as_0", "-0.5", "3", "0", "5",
                 "00 03 00 00 00 05 84 18", 15},
        QueryRow{"station_255_99999999999999999_reads_as_256", "255.99999999999999999", "3", "0",
                 "5", "00 03 00 00 00 05 84 18", 15},
        QueryRow{"station_with_blanks_and_exponent", " 2e0 ", "3", "0", "5",
                 "02 03 00 00 00 05 85 FA", 15},
        QueryRow{"function_3_5_rounds_to_4", "1", "3.5", "0", "5", "01 04 00 00 00 05 30 09", 15},
        QueryRow{"function_2_5_rounds_to_2", "1", "2.5", "0", "5", "01 02 00 00 00 05 B8 09", 15},
        QueryRow{"function_4_4_rounds_to_4", "1", "4.4", "0", "5", "01 04 00 00 00 05 30 09", 15},
        QueryRow{"function_255_5_rounds_to_256_goes_out_as_0", "1", "255.5", "0", "5",
                 "01 00 00 00 00 05 C1 C9", 15},
        QueryRow{"start_2_9_takes_integer_part", "1", "3", "2.9", "5", "01 03 00 02 00 05 24 09",
                 15},
        QueryRow{"start_256_goes_out_as_0", "1", "3", "256", "5", "01 03 00 00 00 05 85 C9", 15},
        QueryRow{"start_255_and_station_17", "17", "3", "255", "5", "11 03 00 FF 00 05 B7 69", 15},
        QueryRow{"length_24_expects_53", "1", "3", "0", "24", "01 03 00 00 00 18 45 C0", 53},
        QueryRow{"length_1_9_reads_one_register", "1", "3", "0", "1.9", "01 03 00 00 00 01 84 0A",
                 7},
        QueryRow{"length_24_9_is_still_24", "1", "3", "0", "24.9", "01 03 00 00 00 18 45 C0", 53}),
    [](const auto& info) { return RowName(info.param.name); });

struct RefusedQueryRow {
    std::string name;
    std::string station, function, start, length;
    const char* message;
    friend void PrintTo(const RefusedQueryRow& row, std::ostream* os) { *os << row.name; }
};

class SingleQueryRefusals : public OperationFixture,
                            public ::testing::WithParamInterface<RefusedQueryRow> {};

TEST_P(SingleQueryRefusals, ShowsTheMessageAndChangesNothingButCommandText) {
    const RefusedQueryRow& row = GetParam();
    window.stationID.text = row.station;
    window.funID.text = row.function;
    window.startID.text = row.start;
    window.dataLength.text = row.length;
    EarlierRequest();
    testing::Untouched expected = Snapshot();
    expected.commandText.clear();  // emptied before the checks run

    SingleQuery(form);

    ExpectRefusedWith(row.message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SingleQueryRefusals,
    ::testing::Values(
        RefusedQueryRow{"station_not_a_number", "abc", "3", "0", "5", msg::kStationFormat},
        RefusedQueryRow{"station_checked_before_everything", "", "x", "x", "x",
                        msg::kStationFormat},
        RefusedQueryRow{"function_not_a_number", "1", "", "0", "5", msg::kFunctionFormat},
        RefusedQueryRow{"length_checked_before_start", "1", "3", "x", "y", msg::kLengthFormat},
        RefusedQueryRow{"start_not_a_number", "1", "3", "0x10", "5", msg::kStartFormat},
        RefusedQueryRow{"start_format_before_length_range", "1", "3", "?", "25", msg::kStartFormat},
        RefusedQueryRow{"length_25", "1", "3", "0", "25", msg::kLengthRange},
        RefusedQueryRow{"length_0", "1", "3", "0", "0", msg::kLengthRange},
        RefusedQueryRow{"length_0_9", "1", "3", "0", "0.9", msg::kLengthRange},
        RefusedQueryRow{"length_minus_3", "1", "3", "0", "-3", msg::kLengthRange},
        RefusedQueryRow{"length_minus_0", "1", "3", "0", "-0", msg::kLengthRange},
        RefusedQueryRow{"length_huge", "1", "3", "0", "1e300", msg::kLengthRange}),
    [](const auto& info) { return RowName(info.param.name); });

class DataAcquisitionTest : public OperationFixture {};

TEST_F(DataAcquisitionTest, ClosedPortShowsThePortMessageOnceAndDropsTheLink) {
    EarlierRequest();
    port.ForceOpen(false);
    SingleQuery(form);
    ASSERT_EQ(window.MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_FALSE(state.linkActive);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(state.pendingOp, kAwaitParameter);  // a late reply is still decoded as before
    EXPECT_EQ(window.command.text, "01 03 00 05 00 01 94 0B ");
}

struct IntervalRow {
    std::string name;
    std::string text;
    int interval;         // 0: refused
    const char* message;  // nullptr: accepted
    friend void PrintTo(const IntervalRow& row, std::ostream* os) { *os << row.name; }
};

class StartOfPolling : public OperationFixture,
                       public ::testing::WithParamInterface<IntervalRow> {};

TEST_P(StartOfPolling, ChecksTheIntervalAfterResettingTheCounters) {
    const IntervalRow& row = GetParam();
    window.timerSet.text = row.text;
    window.timer2.interval = 0;
    window.counter.caption = "77";
    window.errCounter.caption = "99";
    state.rxEventCount = 99;

    StartCyclicPolling(form);

    EXPECT_EQ(window.counter.caption, "1");
    EXPECT_EQ(state.rxEventCount, 1);
    EXPECT_EQ(window.errCounter.caption, "1");
    EXPECT_TRUE(port.log.empty());  // the first query goes out on the first tick
    if (row.message == nullptr) {
        EXPECT_TRUE(window.messages.empty());
        EXPECT_EQ(window.timer2.interval, row.interval);
        EXPECT_TRUE(window.timer2.Ticking());
    } else {
        ASSERT_EQ(window.MessageTexts(), std::vector<std::string>{row.message});
        EXPECT_EQ(window.timer2.interval, 0);
        EXPECT_FALSE(window.timer2.Ticking());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartOfPolling,
    ::testing::Values(IntervalRow{"50", "50", 50, nullptr}, IntervalRow{"75", "75", 75, nullptr},
                      IntervalRow{"60000", "60000", 60000, nullptr},
                      IntervalRow{"60000_9_rounds_to_60001", "60000.9", 60001, nullptr},
                      IntervalRow{"50_5_rounds_half_to_even", "50.5", 50, nullptr},
                      IntervalRow{"51_5_rounds_half_to_even", "51.5", 52, nullptr},
                      IntervalRow{"49", "49", 0, msg::kTimerRange},
                      IntervalRow{"49_9", "49.9", 0, msg::kTimerRange},
                      IntervalRow{"60001", "60001", 0, msg::kTimerRange},
                      IntervalRow{"minus_1000", "-1000", 0, msg::kTimerRange},
                      IntervalRow{"huge", "1e300", 0, msg::kTimerRange},
                      IntervalRow{"not_a_number", "abc", 0, msg::kTimerFormat},
                      IntervalRow{"empty", "", 0, msg::kTimerFormat},
                      IntervalRow{"overflowing", "1e999", 0, msg::kTimerFormat}),
    [](const auto& info) { return RowName(info.param.name); });

TEST_F(DataAcquisitionTest, RefusedStartWhileRunningKeepsTheInterval) {
    StartCyclicPolling(form);
    ASSERT_EQ(window.timer2.interval, 1000);
    window.timerSet.text = "10";
    StartCyclicPolling(form);
    EXPECT_EQ(window.timer2.interval, 1000);
    EXPECT_TRUE(window.timer2.Ticking());
    window.timerSet.text = "250";
    StartCyclicPolling(form);
    EXPECT_EQ(window.timer2.interval, 250);
}

TEST_F(DataAcquisitionTest, StartAndThreeTicksShowFourAndSendThreeQueries) {
    StartCyclicPolling(form);
    for (int i = 0; i < 3; ++i) {
        PollTick(form);
    }
    EXPECT_EQ(window.counter.caption, "4");
    ASSERT_EQ(port.sent.size(), 3U);
    for (const auto& frame : port.sent) {
        EXPECT_EQ(Hex(frame), "01 03 00 00 00 05 85 C9");
    }
    EXPECT_EQ(window.command.text, "01 03 00 00 00 05 85 C9 ");  // not piled up
    EXPECT_TRUE(window.messages.empty());
}

struct CounterRow {
    std::string name;
    std::string before;
    bool linkActive;
    std::string after;
    bool sends;
    friend void PrintTo(const CounterRow& row, std::ostream* os) { *os << row.name; }
};

class PollCounter : public OperationFixture, public ::testing::WithParamInterface<CounterRow> {};

TEST_P(PollCounter, AdvancesWrapsAndRecovers) {
    const CounterRow& row = GetParam();
    window.counter.caption = row.before;
    state.linkActive = row.linkActive;
    PollTick(form);
    EXPECT_EQ(window.counter.caption, row.after);
    EXPECT_EQ(port.sent.size(), row.sends ? 1U : 0U);
    EXPECT_TRUE(window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PollCounter,
    ::testing::Values(CounterRow{"advances", "1", true, "2", true},
                      CounterRow{"reaches_65536", "65535", true, "65536", true},
                      CounterRow{"65536_wraps_to_1", "65536", true, "1", true},
                      CounterRow{"65536_wraps_to_0_without_link", "65536", false, "0", false},
                      CounterRow{"link_down_keeps_counter", "7", false, "7", false},
                      CounterRow{"not_a_number_restarts", "abc", true, "1", true},
                      CounterRow{"empty_restarts", "", true, "1", true},
                      CounterRow{"negative_restarts", "-5", true, "1", true},
                      CounterRow{"fraction_restarts", "2.5", true, "1", true},
                      CounterRow{"huge_restarts", "1e300", true, "1", true},
                      CounterRow{"10000_nines_restart", std::string(10000, '9'), false, "0",
                                 false}),
    [](const auto& info) { return RowName(info.param.name); });

TEST_F(DataAcquisitionTest, TickReplacesADataLengthThatIsNotANumberWithOne) {
    window.dataLength.text = "five";
    PollTick(form);
    EXPECT_EQ(window.dataLength.text, "1");
    EXPECT_EQ(OnlyFrame(), "01 03 00 00 00 01 84 0A");
    EXPECT_EQ(state.expectedReplyLength, 7);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(DataAcquisitionTest, EveryTickRepeatsTheMessageOfAFailingCheckAndStillCounts) {
    window.dataLength.text = "30";  // a number, so the tick leaves it alone
    window.counter.caption = "1";
    PollTick(form);
    PollTick(form);
    EXPECT_EQ(window.MessageTexts(),
              (std::vector<std::string>{msg::kLengthRange, msg::kLengthRange}));
    EXPECT_EQ(window.dataLength.text, "30");
    EXPECT_EQ(window.counter.caption, "3");
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(DataAcquisitionTest, ClosedPortIsReportedOnceThenTicksAreSilentUntilTheLinkReturns) {
    StartCyclicPolling(form);
    port.LoseDevice();
    PollTick(form);
    PollTick(form);
    PollTick(form);
    ASSERT_EQ(window.MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_EQ(window.counter.caption, "2");
    EXPECT_TRUE(port.sent.empty());

    // A port selection reopens the port and marks the link active; polling carries on.
    port.ForceOpen(true);
    state.linkActive = true;
    PollTick(form);
    EXPECT_EQ(window.counter.caption, "3");
    EXPECT_EQ(port.sent.size(), 1U);
}

TEST_F(DataAcquisitionTest, StopOnlyDisablesTheTimer) {
    StartCyclicPolling(form);
    PollTick(form);
    const testing::Untouched before = Snapshot();
    const std::string counter = window.counter.caption;
    const std::string errCounter = window.errCounter.caption;
    port.log.clear();

    StopPolling(form);

    EXPECT_FALSE(window.timer2.Ticking());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(window.counter.caption, counter);
    EXPECT_EQ(window.errCounter.caption, errCounter);
    EXPECT_TRUE(port.log.empty());
    EXPECT_EQ(state.pendingOp, kAwaitData);  // a reply to the last poll is still decoded
}

class ActiveUploadTest : public OperationFixture {};

TEST_F(ActiveUploadTest, ArmsTheReceiverForPushedDataAndSendsNothing) {
    EarlierRequest();
    state.expectedReplyLength = 15;
    testing::Untouched expected = Snapshot();
    expected.pendingOp = kAwaitData;
    expected.threshold = 11;

    ActiveUploadMode(form);

    EXPECT_THAT(port.log,
                ElementsAre("InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=11"));
    EXPECT_EQ(Snapshot(), expected);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(ActiveUploadTest, WorksWithThePortClosed) {
    port.ForceOpen(false);
    ActiveUploadMode(form);
    EXPECT_EQ(state.pendingOp, kAwaitData);
    EXPECT_EQ(port.RThreshold(), 11);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.lampHistory.empty());
}

TEST_F(ActiveUploadTest, RefusedStepEndsTheModeBeforeDataIsAwaited) {
    state.pendingOp = kAwaitAddress;
    port.refuse = {"InputMode"};
    ActiveUploadMode(form);
    EXPECT_THAT(port.log, ElementsAre("InBufferCount=0", "InputLen=0", "InputMode=1"));
    EXPECT_EQ(state.pendingOp, kAwaitAddress);
}

TEST_F(ActiveUploadTest, AfterStartUpEachPushedFrameFillsTheFirstThreeValues) {
    port.SetOnComm([this] { OnComm(form); });
    ActiveUploadMode(form);
    port.Receive(Bytes("01 03 0A 00 0B 00 0C 00 0D 00 0E 00 0F AA BB"));
    EXPECT_EQ(window.value[0].text, "11");
    EXPECT_EQ(window.value[2].text, "13");
    port.Receive(Bytes("01 03 06 01 00 02 00 03 00 AA BB"));
    EXPECT_EQ(window.value[0].text, "256");
    EXPECT_EQ(window.value[1].text, "512");
    EXPECT_EQ(window.value[2].text, "768");
    EXPECT_EQ(window.value[3].text, "0");  // expectedReplyLength 11 decodes three values
    EXPECT_EQ(window.value[4].text, "0");
}

}  // namespace
}  // namespace kt7604
