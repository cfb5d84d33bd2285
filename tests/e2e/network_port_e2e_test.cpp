// The window on a serial device server: port 4 mapped to rtu+tcp://, against the simulator
// listening as one and against pymodbus's serial station behind socat. The hex text shows the
// frames as they went over the connection.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/sim_tool_fixture.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

using NetworkPortTest = SimToolTest;

const std::string kQuery = "01 03 00 00 00 05 85 C9";

TEST_F(NetworkPortTest, SingleQueryThroughADeviceServerShowsTheValues) {
    StartWithSim({"--listen", "rtu+tcp://127.0.0.1:0"});
    Click("comDoOnce");
    EXPECT_EQ(Text("txtCommand"), kQuery + " ");
    ASSERT_TRUE(WaitFor([&] { return FrontLamp() == "imgConnected"; }));
    EXPECT_EQ(sim->Logged("rx"), std::vector<std::string>{kQuery});
    EXPECT_EQ(Text("txtState"), std::string(" ") + kServedReply);
    EXPECT_TRUE(ShowsValues(kServed));
}

TEST_F(NetworkPortTest, PymodbusBehindSocatIsQueriedAsOnItsOwnLine) {
    PymodbusStation station({"--rtu-over-tcp"});
    ASSERT_TRUE(station.ok());
    ASSERT_EQ(station.path().rfind("rtu+tcp://127.0.0.1:", 0), 0U) << station.path();
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(kPort, station.path());
    StartTool();
    ASSERT_TRUE(tool().port().PortOpen());
    Click("comDoOnce");
    ASSERT_TRUE(WaitFor([&] {
        return Values() == std::vector<std::string>{"1234", "456", "25", "61", "1013"};
    }));
    EXPECT_TRUE(ShowsValues({"1234", "456", "25", "61", "1013"}));
}

TEST_F(NetworkPortTest, ADeviceServerThatGoesAwayClosesThePortAsALostDevice) {
    StartWithSim({"--listen", "rtu+tcp://127.0.0.1:0"});
    sim->Kill();
    ASSERT_TRUE(WaitFor([&] { return !tool().port().PortOpen(); }));
}

TEST_F(NetworkPortTest, AModbusTcpGatewayIsNotOpenedByTheWindow) {
    // Its frames would not be the ones the hex text shows: the window stays with its own
    // message for a port that does not open.
    sim = std::make_unique<LoggedSim>(std::vector<std::string>{"--listen", "tcp://127.0.0.1:0"});
    ASSERT_TRUE(sim->ok());
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(kPort, sim->path());
    StartTool();
    EXPECT_FALSE(tool().port().PortOpen());
    EXPECT_NE(tool().port().LastOpenError().message.find("rtu+tcp://"), std::string::npos)
        << tool().port().LastOpenError().message;
    // As for any port that does not open: the first query says so, and nothing was sent.
    Click("comDoOnce");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_TRUE(sim->Logged("rx").empty());
}

}  // namespace
}  // namespace kt7604::testing
