// kt7604-sim on a pseudo-terminal hears only the rate it was given, as a sensor does: a
// request sent while the tool side is set to another rate is not answered, and the log says
// why; two stations at one address both answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/e2e/logged_sim.h"
#include "tests/support/line_peer.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::testing {
namespace {

const std::string kQuery = "01 03 00 00 00 05";

struct RateCase {
    std::string name;
    std::vector<std::string> simOptions;
    int toolRate;
    bool heard;
    friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class SimLineRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SimLineRate, AnswersOnlyAtItsOwnRate) {
    const RateCase& c = GetParam();
    LoggedSim sim(c.simOptions);
    ASSERT_TRUE(sim.ok());
    LinePeer line(sim.path(), c.toolRate);
    ASSERT_TRUE(line.ok());
    ASSERT_TRUE(line.Write(Framed(kQuery)));
    if (c.heard) {
        EXPECT_EQ(line.Read(15, kArrives).size(), 15U);
        return;
    }
    ASSERT_TRUE(sim.WaitForLogged("not heard (the far end set the line to " +
                                  std::to_string(c.toolRate) + " baud"));
    // The note is written when the request is dropped: nothing has been, or will be, sent.
    EXPECT_TRUE(sim.Logged("rx").empty());
    EXPECT_TRUE(sim.Logged("tx").empty());
    EXPECT_TRUE(line.Read(1, std::chrono::milliseconds(0)).empty());
    // Set to the station's rate, the same request is answered.
    ASSERT_TRUE(line.SetRate(19200));
    ASSERT_TRUE(line.Write(Framed(kQuery)));
    EXPECT_EQ(line.Read(15, kArrives).size(), 15U);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SimLineRate,
    ::testing::Values(RateCase{"TheSameRate", {"--baud", "19200"}, 19200, true},
                      RateCase{"Slower", {"--baud", "19200"}, 9600, false},
                      RateCase{"Faster", {"--baud", "19200"}, 115200, false},
                      RateCase{"WithoutBaudEveryRateIsHeard", {}, 115200, true}),
    [](const auto& info) { return info.param.name; });

TEST(SimTwin, TwoStationsAtOneAddressBothAnswerTheSecondLater) {
    LoggedSim sim({"--address", "1-2", "--twin", "2"});
    ASSERT_TRUE(sim.ok());
    LinePeer line(sim.path());
    ASSERT_TRUE(line.ok());
    ASSERT_TRUE(line.Write(Framed("02 03 00 00 00 05")));
    const std::vector<std::uint8_t> both = line.Read(30, kArrives);
    ASSERT_EQ(both.size(), 30U) << Hex(both);
    const std::vector<std::uint8_t> first(both.begin(), both.begin() + 15);
    const std::vector<std::uint8_t> second(both.begin() + 15, both.end());
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(second[0], 2);
    EXPECT_NE(first, second);  // two sensors, two sets of surroundings
    // Station 1 has no twin: one reply.
    ASSERT_TRUE(line.Write(Framed("01 03 00 00 00 05")));
    EXPECT_EQ(line.Read(15, kArrives).size(), 15U);
    EXPECT_TRUE(line.ReadUntilQuiet(std::chrono::milliseconds(50), kArrives).empty());
}

}  // namespace
}  // namespace kt7604::testing
