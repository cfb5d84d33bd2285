// Any text must read without a crash, in both bases and in a range the input picks. A number
// taken lies in its range and prints back as the text's digits; a decimal text is read as the
// operator-number parser reads it; a plain decimal integer inside the range is never refused,
// and one outside it is refused as out of range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "sensor/number_input.h"
#include "toolkit/whole_number.h"

namespace {

using kt7604::toolkit::NumberBase;
using kt7604::toolkit::NumberRefusal;

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
        t.remove_prefix(1);
    }
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) {
        t.remove_suffix(1);
    }
    return t;
}

// The text without blanks, sign and leading zeros, with a minus only before a nonzero number;
// empty when it is not a sign and decimal digits.
std::string CanonicalDecimal(std::string_view t) {
    t = Trimmed(t);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) {
        return {};
    }
    while (t.size() > 1 && t.front() == '0') {
        t.remove_prefix(1);
    }
    return (negative && t != "0" ? "-" : "") + std::string(t);
}

// Ranges the first byte picks from: narrow, around zero, and the widest.
constexpr long long kRanges[][2] = {
    {1, 247},
    {-60, 100},
    {0, 65535},
    {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto& range = kRanges[data[0] % 4];
    const NumberBase base = (data[0] & 4) != 0 ? NumberBase::DecimalOrHex : NumberBase::Decimal;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto read = kt7604::toolkit::ReadWholeNumber(text, range[0], range[1], base);
    const std::string canonical = CanonicalDecimal(text);
    if (const long long* value = std::get_if<long long>(&read)) {
        if (*value < range[0] || *value > range[1]) {
            std::abort();
        }
        if (canonical.empty()) {
            // Only hexadecimal, and only when asked, may be taken without being decimal.
            if (base != NumberBase::DecimalOrHex ||
                Trimmed(text).find_first_of("xX") == std::string_view::npos) {
                std::abort();
            }
            return 0;
        }
        if (canonical != std::to_string(*value)) {
            std::abort();
        }
        const std::optional<double> number = kt7604::ParseNumber(text);
        if (!number || *number != static_cast<double>(*value)) {
            std::abort();  // the two rules read one decimal text differently
        }
        return 0;
    }
    const NumberRefusal& refusal = std::get<NumberRefusal>(read);
    if (refusal.least != range[0] || refusal.greatest != range[1]) {
        std::abort();
    }
    if (!canonical.empty() && refusal.fault != NumberRefusal::Fault::OutOfRange) {
        std::abort();  // a plain decimal integer refused for anything but its range
    }
    if (!canonical.empty() && canonical.size() <= 18) {
        const long long value = std::strtoll(canonical.c_str(), nullptr, 10);
        if (value >= range[0] && value <= range[1]) {
            std::abort();  // refused as out of range, but inside it
        }
    }
    if (canonical.empty() && refusal.fault == NumberRefusal::Fault::OutOfRange &&
        base == NumberBase::Decimal) {
        std::abort();
    }
    return 0;
}
