// The platform's reading of a decimal number: the nearest double, as the compiler reads the
// same text in the source, and a value beyond double's range told as such.

#include "platform/decimal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kt7604::platform {
namespace {

struct Decimal {
    const char* name;
    std::string text;
    double value;
};

class DecimalInRange : public ::testing::TestWithParam<Decimal> {};

TEST_P(DecimalInRange, IsTheNearestDouble) {
    const DecimalRead read = ReadDecimal(GetParam().text);
    EXPECT_TRUE(read.whole);
    EXPECT_FALSE(read.outOfRange);
    EXPECT_EQ(read.value, GetParam().value);  // exactly: both are rounded to nearest
}

INSTANTIATE_TEST_SUITE_P(
    DecimalText, DecimalInRange,
    ::testing::Values(Decimal{"Whole", "12", 12.0}, Decimal{"Tenth", "0.1", 0.1},
                      Decimal{"FourDecimals", "1.2345", 1.2345}, Decimal{"PointFirst", ".5", 0.5},
                      Decimal{"PointLast", "5.", 5.0}, Decimal{"Exponent", "2.5E-1", 0.25},
                      Decimal{"HalfwayBetweenTwoDoubles", "9007199254740993", 9007199254740992.0},
                      Decimal{"LongMantissa", "3.14159265358979323846264338327950288",
                              3.14159265358979323846264338327950288},
                      Decimal{"SmallestNormal", "2.2250738585072014e-308", 2.2250738585072014e-308},
                      Decimal{"Subnormal", "4.9e-324", 4.9e-324},
                      Decimal{"Largest", "1.7976931348623157e308", 1.7976931348623157e308}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalText, BeyondTheRangeEitherWayIsOutOfRange) {
    for (const char* text : {"1e309", "1.8e308", "1e-400", "0.0001e-320"}) {
        EXPECT_TRUE(ReadDecimal(text).outOfRange) << text;
    }
}

}  // namespace
}  // namespace kt7604::platform
