// The station lists of -a: what a technician writes for a bus, and what is refused.

#include "commands/station_list.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kt7604::commands {
namespace {

// One list and its expected reading. An accepted list is judged by stations alone; fault and item
// count only where stations is empty.
struct ListCase {
    std::string name;
    std::string text;
    std::vector<int> stations;  // empty: refused
    StationListFault fault = StationListFault::EmptyItem;
    // The refused piece as written: the whole range for "240-248", though 240 to 247 are valid,
    // and the second mention for "1-4,3".
    std::string item;
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

// A leading zero does not mean octal: "010-011" gives 10 and 11, not 8 and 9. A range missing one
// end is an EmptyItem that keeps its text, "3-", while the gap in "1,,3" has no text to report.
const std::vector<ListCase> kLists = {
    {"One", "7", {7}, StationListFault::EmptyItem, ""},
    {"ARange", "1-8", {1, 2, 3, 4, 5, 6, 7, 8}, StationListFault::EmptyItem, ""},
    {"AMix", "1,3,5-7", {1, 3, 5, 6, 7}, StationListFault::EmptyItem, ""},
    {"InTheOrderWritten", "9,2-3", {9, 2, 3}, StationListFault::EmptyItem, ""},
    {"ARangeOfOne", "4-4", {4}, StationListFault::EmptyItem, ""},
    {"TheWholeBus", "1-247", {}, StationListFault::EmptyItem, ""},  // filled below
    {"ZeroPaddedIsDecimal", "010-011", {10, 11}, StationListFault::EmptyItem, ""},
    {"BlanksAroundItems", " 1 , 3 - 4 ", {1, 3, 4}, StationListFault::EmptyItem, ""},
    {"Backwards", "8-1", {}, StationListFault::Backwards, "8-1"},
    {"EmptyEnd", "3-", {}, StationListFault::EmptyItem, "3-"},
    {"EmptyStart", "-3", {}, StationListFault::EmptyItem, "-3"},
    {"EmptyItem", "1,,3", {}, StationListFault::EmptyItem, ""},
    {"Nothing", "", {}, StationListFault::EmptyItem, ""},
    {"TrailingComma", "1,", {}, StationListFault::EmptyItem, ""},
    {"Zero", "0-3", {}, StationListFault::OutOfRange, "0-3"},
    {"AboveTheLast", "240-248", {}, StationListFault::OutOfRange, "240-248"},
    {"TheLastIsIn", "247", {247}, StationListFault::EmptyItem, ""},
    {"Hex", "0x10", {}, StationListFault::NotDecimal, "0x10"},
    {"Fraction", "1.5", {}, StationListFault::NotDecimal, "1.5"},
    {"TwoDashes", "1-2-3", {}, StationListFault::NotDecimal, "1-2-3"},
    {"Signed", "+3", {}, StationListFault::NotDecimal, "+3"},
    {"GivenTwice", "1-4,3", {}, StationListFault::Repeated, "3"},
};

class StationLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(StationLists, ReadOrRefused) {
    // A copy, since the parameter is const and TheWholeBus gets its stations here.
    ListCase c = GetParam();
    // This must run before the test for empty below, or the case would count as a refusal. The
    // match is by name, so renaming the case in the table needs the same change here.
    if (c.name == "TheWholeBus") {
        for (int s = 1; s <= 247; ++s) {
            c.stations.push_back(s);
        }
    }
    const auto read = ParseStationList(c.text);
    if (!c.stations.empty()) {
        // Stops the test here on the wrong alternative, where std::get would throw.
        ASSERT_TRUE(std::holds_alternative<std::vector<int>>(read)) << c.text;
        EXPECT_EQ(std::get<std::vector<int>>(read), c.stations);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<StationListError>(read)) << c.text;
    EXPECT_EQ(std::get<StationListError>(read).fault, c.fault);
    EXPECT_EQ(std::get<StationListError>(read).item, c.item);
}

INSTANTIATE_TEST_SUITE_P(Lists, StationLists, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::commands
