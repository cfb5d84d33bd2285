#include "sensor/number_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/decimal_text.h"

namespace kt7604 {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the run of ASCII digits at the start of s.
std::size_t Digits(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && IsDigit(s[n])) {
        ++n;
    }
    return n;
}

// Whether integer.fraction x 10^exponent (all ASCII digits, exponent with an optional sign)
// has a magnitude below 1: tells an underflow from an overflow when the value is out of
// double's range. The exponent saturates, so any number of its digits is safe.
bool BelowOne(std::string_view integer, std::string_view fraction, std::string_view exponent) {
    constexpr long long kSaturated = 1'000'000'000;
    bool expNegative = false;
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        expNegative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    long long exp = 0;
    for (char c : exponent) {
        exp = std::min(kSaturated, exp * 10 + (c - '0'));
    }
    if (expNegative) {
        exp = -exp;
    }
    const std::size_t intZeros = std::min(integer.find_first_not_of('0'), integer.size());
    const auto significantInt = static_cast<long long>(integer.size() - intZeros);
    if (significantInt > 0) {
        return significantInt - 1 + exp < 0;
    }
    const std::size_t fracZeros = std::min(fraction.find_first_not_of('0'), fraction.size());
    return -static_cast<long long>(fracZeros) - 1 + exp < 0;
}

// Takes the blanks around `text` and its sign off it; true for a minus.
bool StripBlanksAndSign(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return negative;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    const bool negative = StripBlanksAndSign(text);

    // Check the grammar first, so that the reading never sees anything it would read
    // differently (the C library takes "inf", "nan" and hexadecimal too).
    const std::string_view integer = text.substr(0, Digits(text));
    std::size_t pos = integer.size();
    std::string_view fraction;
    if (pos < text.size() && text[pos] == '.') {
        fraction = text.substr(pos + 1, Digits(text.substr(pos + 1)));
        pos += 1 + fraction.size();
    }
    if (integer.empty() && fraction.empty()) {
        return std::nullopt;
    }
    std::string_view exponent;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t p = pos + 1;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
            ++p;
        }
        const std::size_t digits = Digits(text.substr(p));
        if (digits == 0) {
            return std::nullopt;
        }
        exponent = text.substr(pos + 1, p + digits - (pos + 1));
        pos = p + digits;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }

    const platform::DecimalRead read = platform::ReadDecimal(text);
    double value = read.value;
    if (read.outOfRange && BelowOne(integer, fraction, exponent)) {
        value = 0.0;  // too small for a double: the nearest value is zero
    } else if (read.outOfRange || !read.whole || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double IntegerPart(double v) {
    return std::floor(v);
}

double RoundHalfEven(double v) {
    const double below = std::floor(v);
    const double fraction = v - below;
    if (fraction > 0.5) {
        return below + 1.0;
    }
    if (fraction < 0.5) {
        return below;
    }
    // A tie goes to the even neighbour.
    return std::floor(below / 2.0) * 2.0 == below ? below : below + 1.0;
}

bool InRange(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

}  // namespace kt7604
