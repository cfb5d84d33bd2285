#pragma once
// The stations a command speaks to: a list of stations and ranges as a technician writes it
// for a bus ("1-8", "1,3,5-7"), every number decimal and in 1..247.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kt7604::commands {

enum class StationListFault {
    EmptyItem,   // nothing between two commas, or at an end ("1,,3", "1-")
    NotDecimal,  // not a decimal whole number ("0x10", "a")
    OutOfRange,  // outside 1..247
    Backwards,   // a range whose end lies below its start ("8-1")
    Repeated,    // a station given twice ("1-4,3")
};

struct StationListError {
    StationListFault fault = StationListFault::EmptyItem;
    std::string item;  // the item of the list that is wrong, as written
};

// The stations in the order written; a range counts up from its start.
std::variant<std::vector<int>, StationListError> ParseStationList(std::string_view text);

}  // namespace kt7604::commands
