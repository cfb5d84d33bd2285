/*
 * Checks how typed text becomes a double and how doubles are then rounded and range-checked.
 * Tables pair an input with its expected result and a loop walks them, so a new case is one more
 * row. A refused text gives nullopt, which keeps it apart from a text that reads as 0. The tests
 * share no state and need no order.
 */
#include "sensor/number_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace kt7604 {
namespace {

// nullopt as the value means the text must be refused. The text is a std::string so that it can
// hold a zero byte, which the row built with an explicit length needs.
struct ParseCase {
    std::string text;
    std::optional<double> value;
};

TEST(ParseNumber, AcceptsPlainDecimalsAndRejectsEverythingElse) {
    const std::vector<ParseCase> cases = {
        {"0", 0.0},
        {"12", 12.0},
        {"-3", -3.0},
        {"+7", 7.0},
        {" 2.9 ", 2.9},
        {"\t1.0000", 1.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"-0", -0.0},
        {"1e3", 1000.0},
        {"2.5E-1", 0.25},
        {"00012", 12.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"&H10", std::nullopt},
        {"1,000", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"１２", std::nullopt},
        {"١٢", std::nullopt},
        {"12abc", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
        {"\n1", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const std::optional<double> got = ParseNumber(c.text);
        // ASSERT ends the test when just one side has a value, so the dereferences below never
        // meet an empty optional.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << "'" << c.text << "'";
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

TEST(ParseNumber, HugeTextsGiveADefinedAnswer) {
    EXPECT_EQ(ParseNumber(std::string(300, '9')), 1e300);
    EXPECT_EQ(ParseNumber(std::string(10000, '9')), std::nullopt);
    EXPECT_EQ(ParseNumber(std::string(10000, '0')), 0.0);
    EXPECT_EQ(ParseNumber("0." + std::string(10000, '0') + "1"), 0.0);
    // The digits alone stand for 1e10000, which no double holds, but the exponent brings the value
    // back to 1. Range must be judged on digits and exponent together.
    EXPECT_EQ(ParseNumber("1" + std::string(10000, '0') + "e-10000"), 1.0);
    EXPECT_EQ(ParseNumber(std::string(10000, 'x')), std::nullopt);
}

// Out of double's range: too large is not a number, too small is zero, whatever the digits.
TEST(ParseNumber, UnderflowReadsAsZeroAndOverflowIsNotANumber) {
    const std::vector<ParseCase> cases = {
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"4.9e-324", 4.9e-324},
        {"0.0001e-320", 0.0},
        {"1e-2147483649", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"100e-320", 1e-318},
        {"1e309", std::nullopt},
        {"0.01e311", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"0." + std::string(400, '0') + "1e400", 0.1},
    };
    // The same rule drives the last row: 400 zeros after the point put the 1 at 1e-401, and e400
    // lifts it to 0.1.
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
    }
    // -0.0 == 0.0 holds, so the table can't notice a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(*ParseNumber("-1e-400")));
}

TEST(Rounding, IntegerPartIsTheFloorAndRoundingGoesHalfToEven) {
    const std::vector<std::tuple<double, double, double>> cases = {
        // value, integer part, rounded
        {2.9, 2, 3},
        {-0.5, -1, -0},
        {2.5, 2, 2},
        {3.5, 3, 4},
        {4.4, 4, 4},
        {-2.5, -3, -2},
        {-3.5, -4, -4},
        {0.5, 0, 0},
        {1.5, 1, 2},
        {60000.9, 60000, 60001},
        {65535.7, 65535, 65536},
        {-0.3, -1, -0},
        {1e300, 1e300, 1e300},
    };
    // Negative halves tell the two functions apart: -2.5 has the floor -3 but rounds to the even
    // -2.
    for (const auto& [v, floor, rounded] : cases) {
        EXPECT_EQ(IntegerPart(v), floor) << v;
        EXPECT_EQ(RoundHalfEven(v), rounded) << v;
    }
    EXPECT_TRUE(InRange(50, 50, 60000));
    // NaN compares false with both bounds, so it must count as outside.
    EXPECT_FALSE(InRange(std::nan(""), 0, 1));
}

}  // namespace
}  // namespace kt7604
