/*
 * Reads whole numbers from text within a given range and checks either the value or the reason for
 * refusing it. A row of the table goes through both readers: ReadWholeNumber, which returns the
 * number or a NumberRefusal, and WholeNumberIn, which returns an optional. The rows cover blanks,
 * signs, prefixes, the edges of a small range and those of long long, where the arithmetic of the
 * reading could overflow.
 */
#include "toolkit/whole_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace kt7604::toolkit {
namespace {

using Fault = NumberRefusal::Fault;
// The magnitude of the least value is one more than the greatest, so a reader that builds the
// positive number in a long long and then negates it would fail on SmallestWhole and SmallestHex.
constexpr long long kLeast = std::numeric_limits<long long>::min();
constexpr long long kGreatest = std::numeric_limits<long long>::max();
constexpr NumberBase kDec = NumberBase::Decimal;
constexpr NumberBase kHex = NumberBase::DecimalOrHex;

struct Row {
    const char* name;
    std::string_view text;
    long long least;
    long long greatest;
    NumberBase base;
    std::optional<long long> value;  // or the refusal's fault
    // Looked at only when value is empty, so rows that expect a number leave it out.
    Fault fault = Fault::NotWhole;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class WholeNumberTest : public ::testing::TestWithParam<Row> {};

TEST_P(WholeNumberTest, ReadsTheNumberOrNamesTheFaultAndTheRange) {
    const Row& row = GetParam();
    const WholeNumber read = ReadWholeNumber(row.text, row.least, row.greatest, row.base);
    if (row.value) {
        ASSERT_TRUE(std::holds_alternative<long long>(read)) << "'" << row.text << "'";
        EXPECT_EQ(std::get<long long>(read), *row.value);
    } else {
        // The streamed message is evaluated only when the assertion fails, that is when read holds
        // a number, so the std::get in it does not throw on a proper refusal.
        ASSERT_TRUE(std::holds_alternative<NumberRefusal>(read))
            << "'" << row.text << "' read as " << std::get<long long>(read);
        const NumberRefusal& refusal = std::get<NumberRefusal>(read);
        EXPECT_EQ(refusal.fault, row.fault);
        // The range comes back with a refusal whatever its fault, for empty text as much as for a
        // number out of range, so a message to the user can name the bounds.
        EXPECT_EQ(refusal.least, row.least);
        EXPECT_EQ(refusal.greatest, row.greatest);
    }
    // The short form must agree with the long one: the same number where that gave one, and
    // nullopt for any refusal, whatever its fault.
    EXPECT_EQ(WholeNumberIn(row.text, row.least, row.greatest, row.base), row.value);
}

// Lets a row say that no number is expected; it converts to an empty optional in the value field.
constexpr std::nullopt_t refused = std::nullopt;

// Some rows guard against a particular shortcut. NulInside gives its length, since a plain literal
// would end at the NUL and pass as "1". FarTooManyDigits is 2^64 times 1000 plus 999, which would
// wrap to 999 in 64 bits and look like a fair value; HexPastSixtyFourBits would wrap to 0.
// StrayLetterAfterManyDigits has already overflowed when the letter comes, yet must be NotWhole:
// the text has to be read to its end before the range decides.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberTest,
    ::testing::Values(
        Row{"Plain", "5", 0, 100, kDec, 5}, Row{"LeadingZerosAreDecimal", "010", 0, 100, kDec, 10},
        Row{"ZerosOnly", "000", 0, 100, kDec, 0}, Row{"MinusZero", "-0", 0, 100, kDec, 0},
        Row{"PlusSign", "+5", 0, 100, kDec, 5}, Row{"Negative", "-7", -10, 10, kDec, -7},
        Row{"BlanksAround", " \t7\t ", 0, 100, kDec, 7},
        Row{"LineBreakIsNoBlank", "7\n", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"BlankInside", "1 2", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"BlankAfterSign", "- 2", -10, 10, kDec, refused, Fault::NotWhole},
        Row{"Empty", "", 0, 100, kDec, refused, Fault::Empty},
        Row{"OnlyBlanks", " \t ", 0, 100, kDec, refused, Fault::Empty},
        Row{"LoneSign", "-", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"TwoSigns", "+-1", -10, 10, kDec, refused, Fault::NotWhole},
        Row{"Fraction", "1.0", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"Exponent", "1e3", 0, 10000, kDec, refused, Fault::NotWhole},
        Row{"OctalPrefix", "0o10", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"BinaryPrefix", "0b1", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"BasicHexPrefix", "&H10", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"TrailingDot", "10.", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"NulInside", std::string_view("1\0", 2), 0, 100, kDec, refused, Fault::NotWhole},
        Row{"LeadingLineBreak", "\n1", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"ManyLeadingZeros", "0000000000000000000000000000000000000000007", 0, 100, kDec, 7},
        Row{"FullWidthDigit", "\xEF\xBC\x95", 0, 100, kDec, refused, Fault::NotWhole},
        Row{"HexRefusedUnlessAsked", "0x10", 0, 100, kDec, refused, Fault::HexNotTaken},
        Row{"HexUpperRefusedUnlessAsked", "0X1f", 0, 100, kDec, refused, Fault::HexNotTaken},
        Row{"HexDigitsWithoutPrefix", "1f", 0, 100, kHex, refused, Fault::NotWhole},
        Row{"HexWhenAsked", "0x10", 0, 100, kHex, 16},
        Row{"HexMixedCase", "0XfF", 0, 300, kHex, 255},
        Row{"HexNegative", "-0x10", -100, 100, kHex, -16},
        Row{"HexWithoutDigits", "0x", 0, 100, kHex, refused, Fault::NotWhole},
        Row{"DecimalStillTakenWithHex", "010", 0, 100, kHex, 10},
        // A range's bounds, and one past each.
        Row{"AtTheLeast", "1", 1, 247, kDec, 1},
        Row{"BelowTheLeast", "0", 1, 247, kDec, refused, Fault::OutOfRange},
        Row{"AtTheGreatest", "247", 1, 247, kDec, 247},
        Row{"AboveTheGreatest", "248", 1, 247, kDec, refused, Fault::OutOfRange},
        Row{"AboveTheGreatestWithZeros", "000248", 1, 247, kDec, refused, Fault::OutOfRange},
        // The bounds of the widest range, where the reading itself would overflow.
        Row{"LargestWhole", "9223372036854775807", kLeast, kGreatest, kDec, kGreatest},
        Row{"OnePastTheLargest", "9223372036854775808", kLeast, kGreatest, kDec, refused,
            Fault::OutOfRange},
        Row{"SmallestWhole", "-9223372036854775808", kLeast, kGreatest, kDec, kLeast},
        Row{"OnePastTheSmallest", "-9223372036854775809", kLeast, kGreatest, kDec, refused,
            Fault::OutOfRange},
        Row{"FarTooManyDigits", "18446744073709551616999", kLeast, kGreatest, kDec, refused,
            Fault::OutOfRange},
        Row{"StrayLetterAfterManyDigits", "184467440737095516169x", kLeast, kGreatest, kDec,
            refused, Fault::NotWhole},
        Row{"LargestHex", "0x7fffffffffffffff", kLeast, kGreatest, kHex, kGreatest},
        Row{"OnePastTheLargestHex", "0x8000000000000000", kLeast, kGreatest, kHex, refused,
            Fault::OutOfRange},
        Row{"SmallestHex", "-0x8000000000000000", kLeast, kGreatest, kHex, kLeast},
        Row{"HexPastSixtyFourBits", "0x10000000000000000", kLeast, kGreatest, kHex, refused,
            Fault::OutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::toolkit
