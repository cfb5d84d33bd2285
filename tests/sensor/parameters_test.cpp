#include "sensor/parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kt7604::sensor {
namespace {

struct WireCase {
    const char* name;
    int row;
    double typed;
    std::optional<std::uint16_t> wire;
};

class ParameterWireValueTest : public ::testing::TestWithParam<WireCase> {};

TEST_P(ParameterWireValueTest, SendsTheRegisterValueOfTheTable) {
    const WireCase& c = GetParam();
    EXPECT_EQ(ParameterWireValue(c.row, c.typed), c.wire);
}

// Row 0 runs in single precision: 0.20065 as a float times 10000 rounds to 2007 (07 D7); the
// same steps in double give 2006 (07 D6), which a sensor's own tools never sent.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParameterWireValueTest,
    ::testing::Values(WireCase{"ScaleOne", 0, 1.0, 10000},
                      WireCase{"ScaleInSinglePrecision", 0, 0.20065, 0x07D7},
                      WireCase{"ScaleTopOfRange", 0, 6.5535, 65535},
                      WireCase{"ScaleTooLargeToTravel", 0, 7.0, std::nullopt},
                      WireCase{"ModeAsTyped", 1, 2.0, 2}, WireCase{"HalfToEven", 2, 2.5, 2},
                      WireCase{"HalfToEvenUp", 2, 3.5, 4},
                      WireCase{"CorrectionOneMapsTo12", 3, 1.0, 12},
                      WireCase{"CorrectionTwoMapsTo13", 3, 2.0, 13},
                      WireCase{"CorrectionFourMapsTo14", 3, 4.0, 14},
                      WireCase{"CorrectionEightMapsTo15", 3, 8.0, 15},
                      WireCase{"CorrectionThreeAsTyped", 3, 3.0, 3},
                      WireCase{"CorrectionNearOneIsNotMapped", 3, 1.0000001, 1},
                      WireCase{"OtherRowsDoNotMap", 4, 1.0, 1},
                      WireCase{"NegativeAsTwosComplement", 5, -1.0, 65535},
                      WireCase{"LargestTyped", 6, 65535.0, 65535},
                      WireCase{"AboveLargestRefused", 6, 65536.0, std::nullopt},
                      WireCase{"BelowSmallestRefused", 7, -65536.0, std::nullopt},
                      WireCase{"FarOutRefusedBeforeNarrowing", 7, 1e300, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatParameterTest, RowZeroHasFourDecimalsAndTheOthersAreWhole) {
    EXPECT_EQ(FormatParameter(0, 10000), "1.0000");
    EXPECT_EQ(FormatParameter(0, 2000), "0.2000");
    EXPECT_EQ(FormatParameter(0, 5), "0.0005");
    EXPECT_EQ(FormatParameter(0, 65535), "6.5535");
    EXPECT_EQ(FormatParameter(2, 100), "100");
    EXPECT_EQ(FormatParameter(7, 65535), "65535");
    EXPECT_DOUBLE_EQ(ParameterValue(0, 12345), 1.2345);
    EXPECT_DOUBLE_EQ(ParameterValue(1, 2), 2.0);
}

TEST(ParameterRangeTest, EdgesOfTheHintedRangesAreInsideAndBeyondThemOutside) {
    EXPECT_TRUE(ParameterInRange(0, 0.2));
    EXPECT_TRUE(ParameterInRange(0, 5.0));
    EXPECT_FALSE(ParameterInRange(0, 0.1999));
    EXPECT_FALSE(ParameterInRange(1, 3));
    EXPECT_TRUE(ParameterInRange(2, 50000));
    EXPECT_FALSE(ParameterInRange(2, 0));
    EXPECT_TRUE(ParameterInRange(7, 1000));
    EXPECT_FALSE(ParameterInRange(7, 1001));
    EXPECT_FALSE(ParameterInRange(8, 1));
}

// The red hint under a row is what the operator reads; the range kt7604ctl and the window's
// checks apply must be the one it names: its first two numbers are the row's bounds.
// The decimal numbers in a text, in order ("0.2~5.0000" gives 0.2 and 5). Scanned by hand:
// std::regex trips GCC 12's uninitialised-use warning in the sanitizer build.
std::vector<double> NumbersIn(const std::string& text) {
    std::vector<double> numbers;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < text.size();) {
        if (!digit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && digit(text[end]))
            ++end;
        if (end + 1 < text.size() && text[end] == '.' && digit(text[end + 1])) {
            ++end;
            while (end < text.size() && digit(text[end]))
                ++end;
        }
        numbers.push_back(std::stod(text.substr(i, end - i)));
        i = end;
    }
    return numbers;
}

TEST(ParameterRangeTest, EachRowsHintNamesTheRangeThatIsChecked) {
    for (int row = 0; row < kParameterRows; ++row) {
        const std::string hint(kParameterRowInfo[static_cast<std::size_t>(row)].hint);
        const std::vector<double> numbers = NumbersIn(hint);
        ASSERT_GE(numbers.size(), 2U) << "row " << row << ": " << hint;
        EXPECT_DOUBLE_EQ(numbers[0], kParameterRowInfo[static_cast<std::size_t>(row)].min)
            << "row " << row;
        EXPECT_DOUBLE_EQ(numbers[1], kParameterRowInfo[static_cast<std::size_t>(row)].max)
            << "row " << row;
    }
}

}  // namespace
}  // namespace kt7604::sensor
