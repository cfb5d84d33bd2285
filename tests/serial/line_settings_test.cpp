/*
 * Checks the parser for serial line settings written as rate, parity, data bits and stop bits with
 * commas between them. One table holds texts with the settings they must give, another holds texts
 * that must give nullopt, and a loop goes through the standard rates. The parser is strict: a text
 * is taken whole or refused, with no blanks skipped and no defaults filled in.
 */
#include "serial/line_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace kt7604 {
namespace {

struct AcceptedRow {
    std::string name;
    std::string text;
    LineSettings expected;
};

void PrintTo(const AcceptedRow& row, std::ostream* os) {
    *os << row.name;
}

class AcceptedLineSettings : public ::testing::TestWithParam<AcceptedRow> {};

// The parser returns an optional, and an empty one never equals a LineSettings, so a refused text
// fails here as well as a wrong field.
TEST_P(AcceptedLineSettings, ParsesEveryField) {
    EXPECT_EQ(ParseLineSettings(GetParam().text), GetParam().expected);
}

// Parity letters are taken in lower case too, as "n" and "e" show. A leading zero is allowed in
// the rate, so "09600" gives 9600.
INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptedLineSettings,
    ::testing::Values(
        AcceptedRow{"ToolDefault", "9600,N,8,1", {9600, Parity::None, 8, StopBits::One}},
        AcceptedRow{"Even7Two", "19200,E,7,2", {19200, Parity::Even, 7, StopBits::Two}},
        AcceptedRow{"Odd5OneAndHalf", "110,O,5,1.5", {110, Parity::Odd, 5, StopBits::OneAndHalf}},
        AcceptedRow{"Mark6", "256000,M,6,1", {256000, Parity::Mark, 6, StopBits::One}},
        AcceptedRow{"Space", "4800,S,8,2", {4800, Parity::Space, 8, StopBits::Two}},
        AcceptedRow{"LowerCaseParity", "2400,n,8,1", {2400, Parity::None, 8, StopBits::One}},
        AcceptedRow{"LowerCaseEven", "57600,e,8,1", {57600, Parity::Even, 8, StopBits::One}},
        AcceptedRow{"LeadingZeroRate", "09600,N,8,1", {9600, Parity::None, 8, StopBits::One}}),
    [](const auto& info) { return info.param.name; });

TEST(LineSettingsRates, EveryStandardRateOfASerialControlIsAccepted) {
    // Membership in the list decides, not a range: 230400 is refused further down although it lies
    // below 256000.
    for (const int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                           115200, 128000, 256000}) {
        const auto settings = ParseLineSettings(std::to_string(baud) + ",N,8,1");
        // Must stay an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(settings.has_value()) << baud;
        EXPECT_EQ(settings->baud, baud);
    }
}

struct RefusedRow {
    std::string name;
    std::string text;
};

void PrintTo(const RefusedRow& row, std::ostream* os) {
    *os << row.name;
}

class RefusedLineSettings : public ::testing::TestWithParam<RefusedRow> {};

// Only nullopt passes, so a parser that repaired a bad field and returned settings would fail.
TEST_P(RefusedLineSettings, Fails) {
    EXPECT_EQ(ParseLineSettings(GetParam().text), std::nullopt);
}

// 4294976896 is 2^32 + 9600. Cut to 32 bits it would become 9600 and pass as a standard rate, so
// overflow must be noticed while the digits are read. The data bits are a single digit, so "08" is
// refused despite its value, and the stop bits are matched as text: "1.5" is accepted, "1.0" is
// not.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedLineSettings,
    ::testing::Values(
        // Rates: the start-up passes a rate of 0 when comm.set holds none it could use.
        RefusedRow{"RateZero", "0,N,8,1"}, RefusedRow{"RateNotStandard", "9601,N,8,1"},
        RefusedRow{"RateAboveTheList", "230400,N,8,1"}, RefusedRow{"RateNegative", "-9600,N,8,1"},
        RefusedRow{"RateWithPlus", "+9600,N,8,1"}, RefusedRow{"RateOverflows", "4294976896,N,8,1"},
        RefusedRow{"RateNotANumber", "fast,N,8,1"}, RefusedRow{"RateFraction", "9600.0,N,8,1"},
        RefusedRow{"RateEmpty", ",N,8,1"},
        // Parity, data bits, stop bits.
        RefusedRow{"ParityUnknown", "9600,X,8,1"}, RefusedRow{"ParityWord", "9600,None,8,1"},
        RefusedRow{"ParityEmpty", "9600,,8,1"}, RefusedRow{"DataFour", "9600,N,4,1"},
        RefusedRow{"DataNine", "9600,N,9,1"}, RefusedRow{"DataTwoDigits", "9600,N,08,1"},
        RefusedRow{"StopZero", "9600,N,8,0"}, RefusedRow{"StopThree", "9600,N,8,3"},
        RefusedRow{"StopOnePointZero", "9600,N,8,1.0"},
        // Shape.
        RefusedRow{"Empty", ""}, RefusedRow{"RateOnly", "9600"},
        RefusedRow{"ThreeFields", "9600,N,8"}, RefusedRow{"TrailingComma", "9600,N,8,1,"},
        RefusedRow{"FiveFields", "9600,N,8,1,0"}, RefusedRow{"LeadingBlank", " 9600,N,8,1"},
        RefusedRow{"BlankAfterRate", "9600 ,N,8,1"}, RefusedRow{"TrailingBlank", "9600,N,8,1 "},
        RefusedRow{"TrailingLineBreak", "9600,N,8,1\r\n"}, RefusedRow{"Semicolons", "9600;N;8;1"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604
