/*
 * Turns a typed station list into station numbers, in one pass from left to right.
 * ParseStationList cuts the text at commas and each item at its first dash, and StationOf checks
 * each end. The first fault ends the parse, so the caller gets either the whole list or one error,
 * never a partial list.
 */
#include "commands/station_list.h"

#include <algorithm>
#include <optional>

#include "sensor/registers.h"
#include "toolkit/whole_number.h"

namespace kt7604::commands {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// One end of an item: a station, or the fault that it is none.
std::variant<int, StationListFault> StationOf(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) {
        return StationListFault::EmptyItem;
    }
    // A sign belongs to no station: "-3" is an empty start of a range, "+3" is refused.
    if (text.front() == '+' || text.front() == '-') {
        return StationListFault::NotDecimal;
    }
    const toolkit::WholeNumber v =
        toolkit::ReadWholeNumber(text, sensor::kMinStation, sensor::kMaxStation);
    // Out of range keeps its own fault, because the number was readable; every other refusal
    // counts as not decimal.
    if (const auto* refused = std::get_if<toolkit::NumberRefusal>(&v)) {
        return refused->fault == toolkit::NumberRefusal::Fault::OutOfRange
                   ? StationListFault::OutOfRange
                   : StationListFault::NotDecimal;
    }
    return static_cast<int>(std::get<long long>(v));
}

}  // namespace

std::variant<std::vector<int>, StationListError> ParseStationList(std::string_view text) {
    std::vector<int> stations;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        const std::string_view item = text.substr(
            from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        // The item is quoted untrimmed, just as it was typed.
        auto fail = [&](StationListFault f) { return StationListError{f, std::string(item)}; };
        // Only the first dash splits: "1--3" leaves "-3" as the end, which StationOf refuses for
        // its sign. Without a dash, substr(0, npos) takes the whole item.
        const std::size_t dash = item.find('-');
        const auto first = StationOf(item.substr(0, dash));
        if (const auto* f = std::get_if<StationListFault>(&first)) {
            return fail(*f);
        }
        int last = std::get<int>(first);
        if (dash != std::string_view::npos) {
            const auto end = StationOf(item.substr(dash + 1));
            if (const auto* f = std::get_if<StationListFault>(&end)) {
                return fail(*f);
            }
            last = std::get<int>(end);
            if (last < std::get<int>(first)) {
                return fail(StationListFault::Backwards);
            }
        }
        for (int s = std::get<int>(first); s <= last; ++s) {
            // Refusing repeats also bounds the list at 247 entries, so this linear search stays
            // short.
            if (std::find(stations.begin(), stations.end(), s) != stations.end()) {
                return fail(StationListFault::Repeated);
            }
            stations.push_back(s);
        }
        if (comma == std::string_view::npos) {
            return stations;
        }
        // After a trailing comma, as in "1,", from equals the text's size; substr allows that and
        // gives an empty item, so the list is refused as EmptyItem.
        from = comma + 1;
    }
}

}  // namespace kt7604::commands
