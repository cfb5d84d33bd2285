/*
 * Strips blanks, then takes a sign, a hexadecimal prefix and the digits, which gather in an
 * unsigned magnitude that is held against the caller's range last. The first rule broken decides
 * the refusal, except that an overflow waits until the rest of the text has proved to be digits.
 * WholeNumberIn runs the same reading and drops the reason.
 */
#include "toolkit/whole_number.h"

#include <limits>

namespace kt7604::toolkit {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The value of c as a digit of `radix` (10 or 16), or -1.
int DigitValue(char c, int radix) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (radix == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (radix == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

WholeNumber ReadWholeNumber(std::string_view text, long long least, long long greatest,
                            NumberBase base) {
    using Fault = NumberRefusal::Fault;
    const auto refuse = [&](Fault fault) { return NumberRefusal{fault, least, greatest}; };
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return refuse(Fault::Empty);
    }
    bool negative = false;
    // One sign at most is taken; a second is no digit and ends as NotWhole. The sign comes before
    // the prefix, so "-0x10" is -16 where hexadecimal is allowed.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (base != NumberBase::DecimalOrHex) {
            return refuse(Fault::HexNotTaken);
        }
        radix = 16;
        text.remove_prefix(2);
    }
    // Catches a lone sign and a bare "0x", which would otherwise skip the loop and read as 0.
    if (text.empty()) {
        return refuse(Fault::NotWhole);
    }
    // The magnitude, held unsigned and never above 2^63; past that it stops growing and the
    // text is only checked to its end, so that a stray letter is named before the range.
    constexpr unsigned long long kBeyond =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1;
    unsigned long long magnitude = 0;
    bool beyond = false;
    for (const char c : text) {
        const int digit = DigitValue(c, radix);
        if (digit < 0) {
            return refuse(Fault::NotWhole);
        }
        const auto udigit = static_cast<unsigned long long>(digit);
        const auto uradix = static_cast<unsigned long long>(radix);
        // Tested before the step is taken, so the multiplication cannot wrap. In base ten,
        // 922337203685477580 may still take the digit 8, which gives exactly 2^63, but not 9.
        if (!beyond && magnitude > (kBeyond - udigit) / uradix) {
            beyond = true;
        } else if (!beyond) {
            magnitude = magnitude * uradix + udigit;
        }
    }
    // 2^63 passes only with a minus, since the least long long is -2^63.
    if (beyond || (!negative && magnitude == kBeyond)) {
        return refuse(Fault::OutOfRange);
    }
    // Negated while still unsigned, because 2^63 does not fit a positive long long.
    const long long value =
        negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    if (value < least || value > greatest) {
        return refuse(Fault::OutOfRange);
    }
    return value;
}

std::optional<long long> WholeNumberIn(std::string_view text, long long least, long long greatest,
                                       NumberBase base) {
    const WholeNumber read = ReadWholeNumber(text, least, greatest, base);
    if (const long long* value = std::get_if<long long>(&read)) {
        return *value;
    }
    return std::nullopt;
}

}  // namespace kt7604::toolkit
