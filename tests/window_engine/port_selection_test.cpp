/*
 * Choosing a port closes the open one, applies the new number and line settings, and opens again
 * before the receive threshold and input mode are set. The tests read that order from the scripted
 * port's log and then compare the port with the state the window keeps. The state's rate has to be
 * set before an entry is picked, because the pick itself runs the selection. Refused steps, a
 * missing selection and a port that does not open each show how far the sequence still goes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/window_engine/port_setup_fixture.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PortSelectionTest : public testing::PortSetupFixture {};

TEST_F(PortSelectionTest, ReopensOnThePickedPortWithTheRateInForce) {
    OpenPort();
    state.CommRate = 2400;          // from comm.set or the last save
    window.combo2.SetListIndex(3);  // "19200" picked but not saved
    // Setting the index raises the list's click and so runs SelectPort; index 2 stands for port 3.
    window.combo1.SetListIndex(2);

    EXPECT_THAT(port.log, ElementsAre("PortOpen=False", "CommPort=3", "Settings=2400,N,8,1",
                                      "PortOpen=True", "RThreshold=1", "InputMode=1"));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.CommPort(), 3);
    EXPECT_EQ(port.settings(), "2400,N,8,1");
    EXPECT_EQ(port.RThreshold(), 1);
    EXPECT_EQ(state.CommNum, 3);
    EXPECT_EQ(state.CommRate, 2400);
    EXPECT_TRUE(state.linkActive);
    EXPECT_THAT(window.messages, IsEmpty());
}

TEST_F(PortSelectionTest, NoEntrySelectedClosesThePortAndAsksForOne) {
    OpenPort();
    state.CommNum = 4;
    // Typed text leaves no entry selected, and SelectPort is called directly. The port is closed
    // before the question is shown, but CommNum keeps its 4.
    window.combo1.Type("COM5");
    SelectPort(form);

    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0].text, msg::kChoosePort);
    EXPECT_EQ(window.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(window.messages[0].title, "");
    EXPECT_THAT(port.log, ElementsAre("PortOpen=False"));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(state.CommNum, 4);
}

TEST_F(PortSelectionTest, PortThatCannotBeOpenedIsStillMarkedActiveWithoutAMessage) {
    state.CommRate = 9600;
    window.combo1.SetListIndex(6);  // COM7 does not exist

    EXPECT_THAT(window.messages, IsEmpty());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(state.CommNum, 7);
    EXPECT_TRUE(state.linkActive);
    // No "PortOpen=False" comes first, because the port was not open when the entry was picked.
    EXPECT_THAT(port.LogOf("PortOpen"), ElementsAre("PortOpen=True"));
    // OpenOnComm runs even so.
    EXPECT_EQ(port.RThreshold(), 1);
}

TEST_F(PortSelectionTest, RefusedStepsAreSkipped) {
    state.CommRate = 2400;
    // The scripted port logs a refused write without applying it, so the log shows every attempt
    // while the properties keep their old values.
    port.refuse = {"CommPort", "Settings"};
    window.combo1.SetListIndex(3);

    EXPECT_THAT(port.log, ElementsAre("CommPort=4", "Settings=2400,N,8,1", "PortOpen=True",
                                      "RThreshold=1", "InputMode=1"));
    // The number read back is the one still in force, and so are the line settings.
    EXPECT_EQ(state.CommNum, 1);
    EXPECT_EQ(port.settings(), "9600,N,8,1");
    EXPECT_TRUE(port.PortOpen());
    EXPECT_TRUE(state.linkActive);
}

TEST_F(PortSelectionTest, PortThatStaysOpenIsNotReopened) {
    // The close is refused: the port is still held and the selection ends quietly.
    port.ForceOpen(true);
    // Both closing and opening go through PortOpen, so the port stays open; the log must then end
    // without "PortOpen=True" or the threshold and input mode writes.
    port.refuse = {"PortOpen"};
    state.CommRate = 9600;
    window.combo1.SetListIndex(1);

    EXPECT_THAT(port.log, ElementsAre("PortOpen=False", "CommPort=2", "Settings=9600,N,8,1"));
    EXPECT_FALSE(state.linkActive);
    EXPECT_THAT(window.messages, IsEmpty());
}

TEST(OpenOnCommTest, ArmsTheThresholdAtOneThenSetsBinaryInput) {
    testing::ScriptedPort port;
    // The refused threshold must not stop the input mode from being set.
    port.refuse = {"RThreshold"};
    OpenOnComm(port);
    EXPECT_THAT(port.log, ElementsAre("RThreshold=1", "InputMode=1"));
}

}  // namespace
}  // namespace kt7604
