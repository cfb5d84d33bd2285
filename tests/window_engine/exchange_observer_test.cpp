// What the window's engine tells its observer: each request that reaches the port, each receive
// notification's bytes, and the values it decoded, with nothing for what did not arrive.

#include "exchange_events/exchange_observer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/form_fixture.h"
#include "window_engine/reply_handler.h"
#include "window_engine/transmit.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::Hex;

// Every event as one line of text, in order.
class EventLog : public ExchangeObserver {
public:
    // Kept in call order and compared as a whole vector, so a missing, extra or reordered event
    // fails a test just as a wrong value does.
    std::vector<std::string> events;

    void RequestSent(std::span<const std::uint8_t> frame, std::int16_t expected) override {
        // The span is copied into a new byte container, because the frame belongs to the sender
        // and only its text is kept here.
        events.push_back("sent " + Hex({frame.begin(), frame.end()}) + " expect " +
                         std::to_string(expected));
    }
    void BytesReceived(std::span<const std::uint8_t> bytes) override {
        events.push_back("received " + Hex({bytes.begin(), bytes.end()}));
    }
    void MeasurementDecoded(std::uint8_t station, const sensor::Measurement& m) override {
        std::string text = "measurement " + std::to_string(station);
        for (const auto& v : m.values) {
            // An empty optional becomes " -" rather than being dropped, so the later values keep
            // their position: no first value and 600 second reads " - 600".
            text += v ? " " + std::to_string(*v) : std::string(" -");
        }
        events.push_back(text);
    }
    void ParameterDecoded(int row, std::uint16_t value) override {
        events.push_back("parameter " + std::to_string(row) + " " + std::to_string(value));
    }
    void AddressDecoded(std::uint8_t address) override {
        events.push_back("address " + std::to_string(address));
    }
};

class ObserverTest : public testing::FormFixture {
protected:
    void SetUp() override {
        OpenPort();
        // The state holds only a plain pointer; the log itself belongs to the fixture, and a test
        // can detach it by setting this to null.
        state.observer = &observer;
        // Connects the scripted port to the handler under test, so that port.Receive ends in
        // OnComm and its observer calls.
        port.SetOnComm([this] { OnComm(form); });
    }
    EventLog observer;
};

TEST_F(ObserverTest, RequestsThatReachThePortAreTold) {
    SendPoll(form, {1, 3, 0, 0, 0, 5}, kAwaitData);
    SendCommand(form, {1, 6, 0x0A, 0x05, 0x27, 0x10}, kAwaitWriteAck, 8, 8);
    // From here the port is closed. The same two kinds of request are repeated and must add no
    // event, so the expected list ends after the first two.
    port.ForceOpen(false);
    SendCommand(form, {1, 6, 0x0A, 0x05, 0x27, 0x10}, kAwaitWriteAck, 8, 8);
    SendPoll(form, {1, 3, 0, 0, 0, 5}, kAwaitData);
    // The poll asks for 5 registers, so its reply is 3 leading bytes, 10 data bytes and 2 check
    // bytes: 15. The second frame's check bytes are read back from the port, which ties the event
    // to what was really sent.
    EXPECT_EQ(observer.events, (std::vector<std::string>{
                                   "sent 01 03 00 00 00 05 85 C9 expect 15",
                                   "sent 01 06 0A 05 27 10 " +
                                       Hex({port.sent[1][6], port.sent[1][7]}) + " expect 8"}));
}

struct DataCase {
    const char* name;
    std::int16_t expectedLength;
    // Serves as input and as expected text, so it must be spelled as Hex prints it: upper-case
    // pairs with single spaces.
    const char* reply;
    std::vector<std::string> events;  // after "received ..."
};

class DataObserverTest : public ObserverTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataObserverTest, DecodedValuesAreToldAndMissingOnesAreNot) {
    const DataCase& c = GetParam();
    // The awaited operation and length are set by hand instead of through SendPoll, so no "sent"
    // event precedes the ones under test.
    state.pendingOp = kAwaitData;
    state.expectedReplyLength = c.expectedLength;
    // A threshold of 1 lets replies shorter than the expected length raise the notification too.
    ASSERT_TRUE(port.SetRThreshold(1));
    port.Receive(Bytes(c.reply));
    std::vector<std::string> expected{std::string("received ") + c.reply};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(observer.events, expected);
}

// Values are read as high byte then low byte from byte 3 on: 01 F4 is 500 and 03 F5 is 1013. FF FF
// is told as no value, and half a pair as nothing: with only "01 03 0A 01" there is no measurement
// event at all. In the exception reply the one complete pair from byte 3 is C0 F1, hence 49393.
INSTANTIATE_TEST_SUITE_P(
    Replies, DataObserverTest,
    ::testing::Values(
        DataCase{"FiveValues",
                 15,
                 "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 AA BB",
                 {"measurement 1 500 600 22 45 1013"}},
        DataCase{"NoValueIsNone",
                 15,
                 "02 03 0A FF FF 02 58 FF FF 00 2D 03 F5 AA BB",
                 {"measurement 2 - 600 - 45 1013"}},
        DataCase{
            "CutAfterTwoValues", 15, "01 03 0A 01 F4 02 58 00", {"measurement 1 500 600 - - -"}},
        DataCase{
            "ThreeAsked", 11, "01 03 06 01 F4 02 58 00 16 AA BB", {"measurement 1 500 600 22 - -"}},
        DataCase{"SevenAskedFiveTold",
                 19,
                 "01 03 0E 01 F4 02 58 00 16 00 2D 03 F5 27 10 00 01 AA BB",
                 {"measurement 1 500 600 22 45 1013"}},
        DataCase{"NoPairArrived", 15, "01 03 0A 01", {}},
        // The core does not check replies: what the boxes show is what it tells.
        DataCase{"ExceptionReplyAsTheBoxesShowIt",
                 15,
                 "01 83 02 C0 F1",
                 {"measurement 1 49393 - - - -"}}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

// One reply of each remaining kind. The parameter is told as the raw register value with its row
// (01 F4 gives 500 for row 3), the address is the byte at index 3, and a write acknowledgement
// yields its bytes but no decoded value.
TEST_F(ObserverTest, ParameterAndAddressRepliesAreTold) {
    state.pendingOp = kAwaitParameter;
    state.paramRow = 3;
    ASSERT_TRUE(port.SetRThreshold(1));
    port.Receive(Bytes("01 03 02 01 F4 B8 53"));
    state.pendingOp = kAwaitAddress;
    port.Receive(Bytes("FA 25 02 07 00 AA BB"));
    state.pendingOp = kAwaitWriteAck;
    port.Receive(Bytes("01 06 0A 05 27 10 AA BB"));
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"received 01 03 02 01 F4 B8 53", "parameter 3 500",
                                        "received FA 25 02 07 00 AA BB", "address 7",
                                        "received 01 06 0A 05 27 10 AA BB"}));
}

// With the pointer null, both the sending and the receiving path must skip their observer calls.
// The fifth box showing 03 F5 as 1013 proves that decoding still took place, and the detached log
// stays empty.
TEST_F(ObserverTest, WithoutObserverTheCoreRunsAsBefore) {
    state.observer = nullptr;
    state.pendingOp = kAwaitData;
    state.expectedReplyLength = 15;
    SendPoll(form, {1, 3, 0, 0, 0, 5}, kAwaitData);
    port.Receive(Bytes("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 AA BB"));
    EXPECT_EQ(window.value[4].text, "1013");
    EXPECT_TRUE(observer.events.empty());
}

}  // namespace
}  // namespace kt7604
