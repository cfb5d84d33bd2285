// Any text must read without a crash. A whole number read by the decimal rule must be the
// number the operator-number parser reads from the same text, and print back as the text's
// digits; a plain integer text that the operator-number parser reads must not be refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sensor/number_input.h"

namespace {

// The text without blanks, sign and leading zeros, with a minus only before a nonzero number.
std::string Canonical(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
        t.remove_prefix(1);
    }
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) {
        t.remove_suffix(1);
    }
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    while (t.size() > 1 && t.front() == '0') {
        t.remove_prefix(1);
    }
    return (negative && t != "0" ? "-" : "") + std::string(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<long long> whole = ParseDecimalInteger(text);
    const std::optional<double> number = ParseNumber(text);
    if (whole) {
        if (*whole > kMaxDecimalInteger || *whole < -kMaxDecimalInteger) {
            std::abort();
        }
        if (!number || *number != static_cast<double>(*whole)) {
            std::abort();  // the two rules read one decimal text differently
        }
        if (Canonical(text) != std::to_string(*whole)) {
            std::abort();
        }
    } else if (number && text.find_first_of(".eE") == std::string_view::npos && *number < 1e17 &&
               *number > -1e17) {
        std::abort();  // a plain decimal integer was refused
    }
    return 0;
}
