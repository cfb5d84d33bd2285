#pragma once
// Whole numbers from text, by one rule for every program, file and command line: an optional
// sign ("+" or "-") and ASCII digits, with any blanks (spaces, tabs) around them, read in base
// ten whatever the leading zeros ("010" is 10: there is no octal). Hexadecimal ("0x10",
// "0X10") only where the caller asks for it. Everything else is refused: an empty text, a
// fraction or an exponent, other base prefixes, full-width digits, and a number outside the
// caller's range, however many digits it has.
//
// The refusal is data: which part of the rule the text failed and the range it had to lie in;
// each program puts it in its own words.

#include <optional>
#include <string_view>
#include <variant>

namespace kt7604::toolkit {

enum class NumberBase {
    Decimal,
    DecimalOrHex,  // "0x" or "0X" before hexadecimal digits is taken as well
};

struct NumberRefusal {
    enum class Fault {
        Empty,        // nothing but blanks
        NotWhole,     // not a sign and digits: letters, a fraction, an exponent, a lone sign
        HexNotTaken,  // "0x..." where only decimal is taken
        OutOfRange,   // a whole number, but outside [least, greatest]
    };
    Fault fault = Fault::NotWhole;
    long long least = 0;
    long long greatest = 0;
};

using WholeNumber = std::variant<long long, NumberRefusal>;

// The number in `text` when it follows the rule and lies in [least, greatest].
WholeNumber ReadWholeNumber(std::string_view text, long long least, long long greatest,
                            NumberBase base = NumberBase::Decimal);

// The same, for a caller that needs only the number or that there was none.
std::optional<long long> WholeNumberIn(std::string_view text, long long least, long long greatest,
                                       NumberBase base = NumberBase::Decimal);

}  // namespace kt7604::toolkit
