// The search plan of `find`: the order of rates and addresses, each rate's wait, and the
// whole search's length when nothing answers (figures worked out by hand from 8N1 bytes of 10
// bits, the 3.5-character silence of 11-bit characters, 1.75 ms above 19200 baud).

#include "commands/find_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

namespace kt7604::commands {
namespace {

struct RateOrderCase {
    std::string name;
    int lineRate;
    std::vector<int> order;
    friend void PrintTo(const RateOrderCase& c, std::ostream* os) { *os << c.name; }
};

class RateOrder : public ::testing::TestWithParam<RateOrderCase> {};

TEST_P(RateOrder, TheLineRateFirstThenTheFactoryRate) {
    EXPECT_EQ(FindRateOrder(GetParam().lineRate), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateOrder,
    ::testing::Values(
        RateOrderCase{"SetTo19200", 19200, {19200, 9600, 2400, 4800, 38400, 57600, 115200}},
        RateOrderCase{"SetToTheFactoryRate", 9600, {9600, 2400, 4800, 19200, 38400, 57600, 115200}},
        RateOrderCase{"SetToTheLowest", 2400, {2400, 9600, 4800, 19200, 38400, 57600, 115200}},
        RateOrderCase{
            "SetToARateNoSensorHas", 14400, {9600, 2400, 4800, 19200, 38400, 57600, 115200}}),
    [](const auto& info) { return info.param.name; });

TEST(FindStations, TheFactoryAddressFirstThenEveryOtherOnce) {
    const std::vector<int> order = FindStationOrder();
    ASSERT_EQ(order.size(), 247U);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order.back(), 247);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 247U);
    EXPECT_EQ(*std::min_element(order.begin(), order.end()), 1);
}

struct WaitCase {
    int baud;
    int timeoutMs;
    friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.baud; }
};

class FindWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FindWait, SilenceAndTheWholeReplyAnd30Milliseconds) {
    EXPECT_EQ(FindTimeout(GetParam().baud).count(), GetParam().timeoutMs);
}

INSTANTIATE_TEST_SUITE_P(Rates, FindWait,
                         ::testing::Values(WaitCase{2400, 109}, WaitCase{4800, 70},
                                           WaitCase{9600, 50}, WaitCase{19200, 40},
                                           WaitCase{38400, 36}, WaitCase{57600, 35},
                                           WaitCase{115200, 34}),
                         [](const auto& info) { return std::to_string(info.param.baud); });

TEST(FindDuration, AQueryNobodyAnswersAt9600) {
    // 8 bytes on the wire 8.333 ms and the wait 50 ms; the silence of 4.010 ms due before the
    // next request has passed within the wait.
    using Ms = std::chrono::duration<double, std::milli>;
    const double ms = Ms(SilentQueryTime(9600, std::chrono::milliseconds(50))).count();
    EXPECT_NEAR(ms, 58.333, 0.001);
}

TEST(FindDuration, AWaitShorterThanTheSilenceWaitsTheSilence) {
    // 1 ms asked at 2400 baud, where the silence is 16.042 ms: 33.333 + 16.042.
    using Ms = std::chrono::duration<double, std::milli>;
    EXPECT_NEAR(Ms(SilentQueryTime(2400, std::chrono::milliseconds(1))).count(), 49.375, 0.001);
}

TEST(FindDuration, TheWholeSearchAtEveryRateTakesUnderTwoMinutes) {
    const double seconds =
        std::chrono::duration<double>(WorstSearchTime(FindRateOrder(9600))).count();
    EXPECT_NEAR(seconds, 108.845, 0.001);
}

}  // namespace
}  // namespace kt7604::commands
