/*
 * Parses line settings by cutting the text from left to right into four fields and giving each to
 * its own parser. NextField shortens the remaining text that ParseLineSettings holds, so the calls
 * must stay in field order. A missing field ends the parse at once, while a bad value is noticed
 * only after the last cut; either way no partial settings come out.
 */
#include "serial/line_settings.h"

#include <algorithm>

#include "toolkit/whole_number.h"

namespace kt7604 {
namespace {

// Splits off the text up to the next comma (or the end) and removes it and the comma.
std::string_view NextField(std::string_view& rest, bool& more) {
    // Without a comma, find gives npos and substr takes all that is left. The rest must then be
    // emptied explicitly, because npos + 1 wraps to 0 and would hand out the same text again.
    const std::size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    more = comma != std::string_view::npos;
    rest = more ? rest.substr(comma + 1) : std::string_view{};
    return field;
}

std::optional<int> ParseBaud(std::string_view field) {
    // The component's settings text has digits alone in the field: no sign, no blanks.
    if (field.empty() ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // The list of rates ascends, so its last entry, 256000, is the upper bound, and a number that
    // passes fits an int.
    const std::optional<long long> baud =
        toolkit::WholeNumberIn(field, 0, kStandardBaudRates.back());
    if (!baud || !IsStandardBaudRate(static_cast<int>(*baud))) {
        return std::nullopt;
    }
    return static_cast<int>(*baud);
}

std::optional<Parity> ParseParity(std::string_view field) {
    if (field.size() != 1) {
        return std::nullopt;
    }
    switch (field[0]) {
        case 'N':
        case 'n':
            return Parity::None;
        case 'E':
        case 'e':
            return Parity::Even;
        case 'O':
        case 'o':
            return Parity::Odd;
        case 'M':
        case 'm':
            return Parity::Mark;
        case 'S':
        case 's':
            return Parity::Space;
        default:
            return std::nullopt;
    }
}

std::optional<int> ParseDataBits(std::string_view field) {
    // The length is tested first, so field[0] is not read from an empty field.
    if (field.size() != 1 || field[0] < '5' || field[0] > '8') {
        return std::nullopt;
    }
    return field[0] - '0';
}

std::optional<StopBits> ParseStopBits(std::string_view field) {
    if (field == "1") {
        return StopBits::One;
    }
    // Stop bits are compared as text, not as numbers, so "1.0" and "2.0" are refused.
    if (field == "1.5") {
        return StopBits::OneAndHalf;
    }
    if (field == "2") {
        return StopBits::Two;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view text) {
    bool more = false;
    std::string_view rest = text;
    const auto baud = ParseBaud(NextField(rest, more));
    if (!more) {
        return std::nullopt;
    }
    const auto parity = ParseParity(NextField(rest, more));
    if (!more) {
        return std::nullopt;
    }
    const auto dataBits = ParseDataBits(NextField(rest, more));
    if (!more) {
        return std::nullopt;
    }
    const auto stopBits = ParseStopBits(NextField(rest, more));
    // A comma after the fourth field leaves more set, which refuses both "9600,N,8,1," and
    // "9600,N,8,1,x".
    if (more || !baud || !parity || !dataBits || !stopBits) {
        return std::nullopt;
    }
    return LineSettings{*baud, *parity, *dataBits, *stopBits};
}

}  // namespace kt7604
