// The wire time of an exchange at each standard rate, against the table worked out by hand.

#include "sim/line_speed.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sim/wire_time_cases.h"

namespace kt7604::sim {
namespace {

class ExchangeWireTimeTest : public ::testing::TestWithParam<WireTimeCase> {};

// Within the microsecond that the table rounds away.
TEST_P(ExchangeWireTimeTest, IsBothFramesAndTheSilenceBetween) {
    const WireTimeCase& c = GetParam();
    const auto time = ExchangeWireTime(c.baud, 8, 15);
    EXPECT_GT(time, c.exchange - std::chrono::microseconds(1));
    EXPECT_LT(time, c.exchange + std::chrono::microseconds(1));
}

INSTANTIATE_TEST_SUITE_P(Rates, ExchangeWireTimeTest, ::testing::ValuesIn(kWireTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::sim
