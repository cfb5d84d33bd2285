/*
 * Tests the two ways a request goes out. SendPoll and SendCommand both append the check bytes to
 * six bytes, reset the receiver, arm the threshold, send the frame and show it as hex text. They
 * differ on a closed port: SendPoll shows a message, marks the link inactive and keeps the
 * previous request, while SendCommand records and shows the new one without sending it. SendPoll
 * works out the reply length itself; SendCommand is given the length and the threshold.
 */
#include "window_engine/transmit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "tests/support/form_fixture.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;
using testing::Hex;

class SendPollTest : public testing::FormFixture {};

TEST_F(SendPollTest, SendsFrameArmsThresholdAndShowsCommandTextInOrder) {
    OpenPort();
    SendPoll(form, {1, 3, 0, 0, 0, 5}, kAwaitData);

    ASSERT_EQ(port.sent.size(), 1U);
    EXPECT_EQ(Hex(port.sent[0]), "01 03 00 00 00 05 85 C9");
    EXPECT_EQ(state.expectedReplyLength, 15);
    // The threshold has to be armed before the frame goes out, since bytes already waiting when it
    // is set cause no notification.
    EXPECT_EQ(port.RThreshold(), 15);
    EXPECT_EQ(state.pendingOp, kAwaitData);
    EXPECT_EQ(window.command.text, "01 03 00 00 00 05 85 C9 ");
    EXPECT_EQ(window.front, Lamp::ImgYellow);
    EXPECT_EQ(state.crc.HiByte, 0x85);
    EXPECT_EQ(state.crc.LoByte, 0xC9);
    // Receiver reset first, then the threshold, then the frame.
    EXPECT_THAT(port.log,
                ElementsAre("InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                            "RThreshold=15", "Output=01 03 00 00 00 05 85 C9"));
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(SendPollTest, ReplyLengthFollowsByteFive) {
    OpenPort();
    SendPoll(form, {1, 3, 0, 0, 0, 24}, kAwaitData);
    // The length is 5 plus twice the last value: 24 gives 53, 1 gives 7, and the 5 used above
    // gives 15.
    EXPECT_EQ(state.expectedReplyLength, 53);
    state.commandText.clear();  // each operation empties it before SendPoll
    SendPoll(form, {1, 3, 0, 5, 0, 1}, kAwaitParameter);
    EXPECT_EQ(state.expectedReplyLength, 7);
    EXPECT_EQ(port.RThreshold(), 7);
    EXPECT_EQ(state.pendingOp, kAwaitParameter);
    EXPECT_EQ(window.command.text, "01 03 00 05 00 01 94 0B ");
}

TEST_F(SendPollTest, ValuesThatFailedOrDoNotFitAByteGoOutAsZero) {
    OpenPort();
    const double inf = std::numeric_limits<double>::infinity();
    // Nothing is wrapped or rounded: -1 does not become FF, and 2.5 does not become 2.
    SendPoll(form, {256, std::nullopt, -1, 2.5, inf, 5}, kAwaitData);
    ASSERT_EQ(port.sent.size(), 1U);
    // Six bytes take 17 characters, two digits each and five spaces, so this leaves out the check
    // bytes.
    EXPECT_EQ(Hex(port.sent[0]).substr(0, 17), "00 00 00 00 00 05");
    SendPoll(form, {256, 3, 0, 0, 0, 5}, kAwaitData);
    // The check bytes are computed after the replacement, over 00 and not over the 256 passed in.
    EXPECT_EQ(Hex(port.sent[1]), "00 03 00 00 00 05 84 18");
}

TEST_F(SendPollTest, RefusedPortStepsAreSkippedAndTheFrameStillGoesOut) {
    OpenPort();
    port.refuse = {"InBufferCount", "InputLen", "InputMode"};
    SendPoll(form, {2, 3, 0, 0, 0, 5}, kAwaitData);
    ASSERT_EQ(port.sent.size(), 1U);
    EXPECT_EQ(Hex(port.sent[0]), "02 03 00 00 00 05 85 FA");
    EXPECT_EQ(window.command.text, "02 03 00 00 00 05 85 FA ");
}

TEST_F(SendPollTest, ClosedPortShowsOneMessageAndKeepsThePreviousRequest) {
    OpenPort();
    SendPoll(form, {1, 3, 0, 0, 0, 5}, kAwaitData);
    state.commandText.clear();
    // This second request differs from the first in kind and length, so the checks below can tell
    // which one was kept: 7 is its length, while the failed poll would have set 53.
    SendPoll(form, {1, 3, 0, 5, 0, 1}, kAwaitParameter);
    port.LoseDevice();
    port.log.clear();
    state.commandText.clear();

    SendPoll(form, {1, 3, 0, 0, 0, 24}, kAwaitData);

    EXPECT_EQ(window.MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_EQ(window.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(window.messages[0].title, "");
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_FALSE(state.linkActive);
    EXPECT_EQ(state.pendingOp, kAwaitParameter);
    EXPECT_EQ(state.expectedReplyLength, 7);
    EXPECT_EQ(port.RThreshold(), 7);
    EXPECT_EQ(window.command.text, "01 03 00 05 00 01 94 0B ");
    EXPECT_EQ(port.sent.size(), 2U);
    EXPECT_TRUE(port.log.empty());
}

class SendCommandTest : public testing::FormFixture {};

TEST_F(SendCommandTest, OpenPortSendsWithGreenLampAfterShowingTheText) {
    OpenPort();
    window.state.text = " 01 02";
    // The last two arguments are the reply length and the threshold. They differ here, 7 and 6, so
    // that swapping them would show.
    SendCommand(form, {0xFA, 0x25, 0x02, 0x00, 0x00, 0x01}, kAwaitAddress, 7, 6);

    ASSERT_EQ(port.sent.size(), 1U);
    EXPECT_EQ(Hex(port.sent[0]), "FA 25 02 00 00 01 99 FE");
    EXPECT_EQ(state.pendingOp, kAwaitAddress);
    EXPECT_EQ(state.expectedReplyLength, 7);
    EXPECT_EQ(port.RThreshold(), 6);
    EXPECT_EQ(window.command.text, "FA 25 02 00 00 01 99 FE ");
    EXPECT_EQ(window.state.text, "");
    EXPECT_EQ(window.front, Lamp::imgConnected);
    EXPECT_THAT(port.log,
                ElementsAre("InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                            "RThreshold=6", "Output=FA 25 02 00 00 01 99 FE"));
}

TEST_F(SendCommandTest, ClosedPortRecordsAndShowsTheRequestButSendsNothing) {
    state.linkActive = true;
    SendCommand(form, {0x02, 0x06, 0x0A, 0x05, 0x27, 0x10}, kAwaitWriteAck, 6, 6);

    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_EQ(window.command.text, "02 06 0A 05 27 10 80 1C ");
    EXPECT_EQ(state.commandText, "02 06 0A 05 27 10 80 1C ");
    EXPECT_EQ(state.pendingOp, kAwaitWriteAck);
    EXPECT_EQ(state.expectedReplyLength, 6);
    EXPECT_EQ(port.RThreshold(), 6);
    // Unlike SendPoll, this leaves the link marked active, even though the lamp shows it as not
    // connected.
    EXPECT_TRUE(state.linkActive);
}

}  // namespace
}  // namespace kt7604
