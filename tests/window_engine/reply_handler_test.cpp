/*
 * Feeds scripted replies to OnComm and checks what reaches the window, the state and the port. A
 * test first sets what is awaited and the expected length, then lets the port deliver bytes, which
 * raises the handler. The awaited operation decides where the bytes go: measurement boxes, a
 * parameter row, the address boxes or nowhere but the raw text. Expected length and bytes received
 * both limit the decoding, and neither a short nor an overlong reply may disturb boxes it has no
 * complete value for.
 */
#include "window_engine/reply_handler.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/form_fixture.h"

namespace kt7604 {
namespace {

using testing::Bytes;

// A reply of n registers: station 1, function 3, byte count, the values, a dummy CRC.
std::vector<std::uint8_t> DataReply(const std::vector<unsigned>& values) {
    // The byte count is a single byte, so the helper suits at most 127 values; the longest list
    // used here has 24, giving 48.
    std::vector<std::uint8_t> reply{1, 3, static_cast<std::uint8_t>(2 * values.size())};
    for (unsigned v : values) {
        // High byte first, as registers travel in Modbus: 450 becomes 01 C2.
        reply.push_back(static_cast<std::uint8_t>(v >> 8U));
        reply.push_back(static_cast<std::uint8_t>(v & 0xFFU));
    }
    reply.push_back(0xAB);
    reply.push_back(0xCD);
    return reply;
}

class ReplyHandlerTest : public testing::FormFixture {
protected:
    void SetUp() override {
        OpenPort();
        port.SetOnComm([this] { OnComm(form); });
    }
    // Stands in for a sent request by setting the state directly. The threshold of 1 lets cut
    // replies raise the notification as well, whatever length is expected.
    void Await(PendingOp op, std::int16_t length) {
        state.pendingOp = op;
        state.expectedReplyLength = length;
        ASSERT_TRUE(port.SetRThreshold(1));
    }
    std::vector<std::string> Values() const {
        std::vector<std::string> v;
        for (const auto& box : window.value) {
            v.push_back(box.text);
        }
        return v;
    }
};

TEST_F(ReplyHandlerTest, OtherEventOnlyCounts) {
    window.state.text = "old";
    // An event code other than the receive one: it is counted, but the input must not be read, nor
    // the text or the lamp changed.
    port.RaiseEvent(1001);
    EXPECT_EQ(state.rxEventCount, 1);
    EXPECT_EQ(window.errCounter.caption, "1");
    EXPECT_EQ(window.state.text, "old");
    EXPECT_TRUE(window.lampHistory.empty());
    EXPECT_TRUE(port.LogOf("Input").empty());
}

TEST_F(ReplyHandlerTest, FiveValueReplyFillsBoxesInBlackAndCountsNonEmptyValues) {
    Await(kAwaitData, 15);
    // Starting from red makes the change to black visible.
    for (auto& box : window.value) {
        box.color = kRed;
    }
    port.Receive(DataReply({120, 450, 65535, 556, 10132}));

    // 65535 in the third place is shown as "0" and left out of the count, so the notification plus
    // 450, 556 and 10132 make 4.
    EXPECT_EQ(Values(), (std::vector<std::string>{"120", "450", "0", "556", "10132"}));
    for (const auto& box : window.value) {
        EXPECT_EQ(box.color, kBlack);
    }
    // One for the notification, one for each value after the first that is not 65535.
    EXPECT_EQ(state.rxEventCount, 4);
    EXPECT_EQ(window.errCounter.caption, "4");
    EXPECT_EQ(window.front, Lamp::imgConnected);
    EXPECT_EQ(window.state.text, " 01 03 0A 00 78 01 C2 FF FF 02 2C 27 94 AB CD");
    EXPECT_TRUE(port.waiting().empty());
}

// In the first place 65535 is shown as it is. The count is one for the notification and four for
// the values 1 to 4.
TEST_F(ReplyHandlerTest, FirstValueIsNeverSpecial) {
    Await(kAwaitData, 15);
    port.Receive(DataReply({65535, 1, 2, 3, 4}));
    EXPECT_EQ(window.value[0].text, "65535");
    EXPECT_EQ(state.rxEventCount, 5);
}

TEST_F(ReplyHandlerTest, ExpectedLengthBoundsHowManyValuesAreDecoded) {
    // The table fits pairs that start at bytes 3, 5, 7 and so on, up to the expected length minus
    // 3. For 15 the last start is 11, which gives five values; 6 still allows the one at byte 3,
    // while 5 allows none, and neither do zero and negative lengths.
    const std::vector<std::pair<std::int16_t, int>> cases = {{15, 5}, {11, 3}, {7, 1}, {6, 1},
                                                             {5, 0},  {0, 0},  {-7, 0}};
    for (const auto& [length, decoded] : cases) {
        for (auto& box : window.value) {
            // A marker that decoding cannot produce, so any box that differs from it was written
            // in this round.
            box.text = "x";
        }
        Await(kAwaitData, length);
        // Drops the entries of earlier rounds, which would otherwise be counted as input accesses
        // below.
        port.log.clear();
        port.Receive(DataReply({10, 11, 12, 13, 14}));
        int filled = 0;
        for (const auto& box : window.value) {
            filled += box.text != "x" ? 1 : 0;
        }
        EXPECT_EQ(filled, decoded) << "expected length " << length;
        // The closing property writes happen whether the loop ran or not.
        EXPECT_EQ(port.LogOf("Input").size(), 3U) << length;  // Input, InputLen, InputMode
    }
}

TEST_F(ReplyHandlerTest, ValuesBeyondTheFifthAreCountedButHaveNoBox) {
    // 24 values need 5 + 48 = 53 bytes. Without the first value and the 65535 at index 20, 22 are
    // counted on top of the notification.
    std::vector<unsigned> values(24, 7);
    values[20] = 65535;
    Await(kAwaitData, 53);
    port.Receive(DataReply(values));
    EXPECT_EQ(Values(), std::vector<std::string>(5, "7"));
    EXPECT_EQ(state.rxEventCount, 1 + 22);
}

TEST_F(ReplyHandlerTest, LongerReplyIsShownWholeAndDecodedOnlyAsExpected) {
    Await(kAwaitData, 15);
    std::vector<std::uint8_t> reply = DataReply({1, 2, 3, 4, 5});
    reply.insert(reply.end(), {9, 9, 9, 9, 9});
    port.Receive(reply);
    // Each of the 15 + 5 bytes is shown as a blank and two digits, so the five extra ones appear
    // in the text although they are not decoded.
    EXPECT_EQ(window.state.text.size(), 3U * 20);
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

// Values whose bytes did not arrive leave their boxes alone and are not counted.
TEST_F(ReplyHandlerTest, ShortReplyDecodesOnlyCompletePairs) {
    const std::vector<std::uint8_t> whole = DataReply({100, 200, 300, 400, 500});
    struct Cut {
        std::size_t length;
        int decoded;
    };
    // The first pair occupies bytes 3 and 4, so 4 bytes give no value and 5 give one. 12 bytes cut
    // the fifth pair in half, and 13 complete it although the check bytes are missing.
    for (const Cut cut :
         {Cut{0, 0}, Cut{3, 0}, Cut{4, 0}, Cut{5, 1}, Cut{8, 2}, Cut{12, 4}, Cut{13, 5}}) {
        for (auto& box : window.value) {
            box.text = "x";
            box.color = kRed;
        }
        state.rxEventCount = 0;
        Await(kAwaitData, 15);
        port.RaiseEvent(0);  // clear nothing; just make sure CommEvent changes below
        // Events other than receive are counted as well, so the one just raised has to be taken
        // out again.
        state.rxEventCount = 0;
        port.Receive({whole.begin(), whole.begin() + static_cast<long>(cut.length)});
        // Receiving zero bytes must not raise a notification by itself, or the count below would
        // be 2 instead of 1.
        if (cut.length == 0) {
            port.RaiseEvent(SerialPort::kEvReceive);  // a notification that delivers nothing
        }
        int filled = 0;
        for (const auto& box : window.value) {
            filled += box.text != "x" ? 1 : 0;
            // Text and colour change together: a box that got no value keeps its red.
            EXPECT_EQ(box.color == kBlack, box.text != "x");
        }
        EXPECT_EQ(filled, cut.decoded) << cut.length;
        // The first value does not add to the count, and the notification does: five decoded
        // values give 5, one or none gives 1.
        EXPECT_EQ(state.rxEventCount, 1 + std::max(0, cut.decoded - 1)) << cut.length;
        EXPECT_EQ(window.state.text.size(), 3 * cut.length);
    }
}

TEST_F(ReplyHandlerTest, ParameterReplyGoesToTheRowLastRead) {
    struct Case {
        std::int16_t row;
        const char* reply;
        const char* shown;
    };
    // Row 0 is shown divided by 10000 with four decimals, so 07 D0, which is 2000, reads "0.2000";
    // rows 2 and 7 show the plain number. 65535 has no special meaning in a parameter reply.
    for (const Case c :
         {Case{0, "01 03 02 27 10 00 00", "1.0000"}, Case{0, "01 03 02 07 D0 00 00", "0.2000"},
          Case{0, "01 03 02 FF FF 00 00", "6.5535"}, Case{0, "01 03 02 00 00 00 00", "0.0000"},
          Case{2, "01 03 02 00 64 00 00", "100"}, Case{2, "01 03 02 27 10 00 00", "10000"},
          Case{7, "01 03 02 FF FF 00 00", "65535"}}) {
        state.paramRow = c.row;
        Await(kAwaitParameter, 7);
        port.Receive(Bytes(c.reply));
        EXPECT_EQ(window.setValue[static_cast<std::size_t>(c.row)].text, c.shown) << c.reply;
    }
    EXPECT_EQ(window.value[0].text, "0");  // measurement boxes untouched
}

TEST_F(ReplyHandlerTest, ShortParameterReplyLeavesTheRowAlone) {
    state.paramRow = 2;
    Await(kAwaitParameter, 7);
    // Only the high half of the value arrived, so nothing is decoded, yet the lamp still changes
    // because bytes did come in.
    port.Receive(Bytes("01 03 02 01"));
    EXPECT_EQ(window.setValue[2].text, "1");
    EXPECT_EQ(window.front, Lamp::imgConnected);
}

TEST_F(ReplyHandlerTest, AddressReplySetsBothAddressBoxes) {
    Await(kAwaitAddress, 7);
    // The address is the single byte at index 3, F9 or 249. Six bytes are enough, although seven
    // are expected.
    port.Receive(Bytes("FA 25 02 F9 00 00"));
    EXPECT_EQ(window.setID[0].text, "249");
    EXPECT_EQ(window.stationID.text, "249");
    // A different text makes a second write visible; the next reply ends just before the address
    // byte, so both boxes must keep their contents.
    window.stationID.text = "3";
    port.Receive(Bytes("FA 25 02"));
    EXPECT_EQ(window.stationID.text, "3");
    EXPECT_EQ(window.setID[0].text, "249");
}

TEST_F(ReplyHandlerTest, NothingAwaitedOnlyShowsTheBytesAndTheGreenLamp) {
    // None of these operation codes selects a decoder, so the boxes must keep the texts they
    // started with, round after round.
    for (std::int16_t op : {std::int16_t{0}, std::int16_t{3}, std::int16_t{4}, std::int16_t{-1}}) {
        Await(static_cast<PendingOp>(op), 15);
        port.Receive(DataReply({1, 2, 3, 4, 5}));
        EXPECT_EQ(Values(), std::vector<std::string>(5, "0")) << op;
        EXPECT_EQ(window.setValue[0].text, "1.0000");
        EXPECT_EQ(window.stationID.text, "2");
        EXPECT_EQ(window.front, Lamp::imgConnected);
        EXPECT_FALSE(window.state.text.empty());
    }
}

TEST_F(ReplyHandlerTest, CounterSaturatesAtItsLargestValue) {
    // One below the limit: the notification alone reaches it, and the four counted values after it
    // must leave it there, since a further signed increment would overflow.
    state.rxEventCount = std::numeric_limits<std::int32_t>::max() - 1;
    Await(kAwaitData, 15);
    port.Receive(DataReply({1, 2, 3, 4, 5}));
    EXPECT_EQ(state.rxEventCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(window.errCounter.caption, "2147483647");
}

TEST_F(ReplyHandlerTest, NeverChangesWhatIsAwaited) {
    Await(kAwaitData, 15);
    // Matches the 15 bytes of the reply, and differs from the 1 that Await set, so a handler that
    // rearmed the port would be noticed. Because the handler leaves the awaited state alone, a
    // second reply is decoded like the first without a new request.
    port.SetRThreshold(15);
    port.Receive(DataReply({1, 2, 3, 4, 5}));
    EXPECT_EQ(state.pendingOp, kAwaitData);
    EXPECT_EQ(state.expectedReplyLength, 15);
    EXPECT_EQ(port.RThreshold(), 15);
    EXPECT_TRUE(port.sent.empty());
}

}  // namespace
}  // namespace kt7604
