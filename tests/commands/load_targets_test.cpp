// Which station gets which rows of a parameter file: --from clones one station's rows onto the
// list, otherwise each station of the list gets its own, and a file of one station goes onto
// one station as it always did.

#include "commands/load_targets.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kt7604::commands {
namespace {

// Values are register values as they go on the wire, so 12345 in row 0 stands for 1.2345.
const std::vector<SavedRow> kRowsOf1{{0, 12345}, {4, 600}};
const std::vector<SavedRow> kRowsOf2{{4, 700}};
const std::vector<SavedRow> kRowsOf5{{7, 800}};

// `station` and `rows` repeat the first entry of `stations`, so the list must not be empty.
ParameterFile FileOf(std::vector<StationRows> stations) {
    ParameterFile f;
    f.stations = std::move(stations);
    f.station = f.stations.front().station;
    f.rows = f.stations.front().rows;
    return f;
}

// `notInFile` holds the stations of the list that get nothing because the file has no rows for
// them.
struct PlanCase {
    std::string name;
    std::vector<StationRows> file;
    std::vector<int> list;
    std::optional<int> from;
    std::vector<LoadTarget> targets;  // empty: refused with `fault`
    std::vector<int> notInFile;
    TargetFault fault = TargetFault::NoneOfTheFile;
    friend void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }
};

// A file of one station ignores its own number when the list is one station: rows of 1 go onto 2.
// With the list 1, 2, 3 the number counts again, so rows of 2 go onto 2, and 1 and 3 are reported.
// With `from` set, the source's rows go to all of the list, even to station 2, which has rows of
// its own in the file.
const std::vector<PlanCase> kPlans = {
    {"OneStationOntoAnotherAsAlways", {{1, kRowsOf1}}, {2}, std::nullopt, {{2, kRowsOf1}}, {}},
    {"FromClonesOntoEveryStation",
     {{1, kRowsOf1}, {2, kRowsOf2}},
     {3, 4, 2},
     1,
     {{3, kRowsOf1}, {4, kRowsOf1}, {2, kRowsOf1}},
     {}},
    {"FromAStationTheFileLacks", {{1, kRowsOf1}}, {2, 3}, 9, {}, {}, TargetFault::FromNotInFile},
    {"EachStationItsOwnRows",
     {{1, kRowsOf1}, {2, kRowsOf2}, {5, kRowsOf5}},
     {5, 1},
     std::nullopt,
     {{5, kRowsOf5}, {1, kRowsOf1}},
     {}},
    {"AStationTheFileDoesNotName",
     {{1, kRowsOf1}, {2, kRowsOf2}},
     {1, 3},
     std::nullopt,
     {{1, kRowsOf1}},
     {3}},
    {"AOneStationFileOntoARangeGoesOnlyWhereItNames",
     {{2, kRowsOf2}},
     {1, 2, 3},
     std::nullopt,
     {{2, kRowsOf2}},
     {1, 3}},
    {"NoneOfTheList", {{1, kRowsOf1}, {2, kRowsOf2}}, {7, 8}, std::nullopt, {}, {}},
};

class LoadPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(LoadPlans, RowsGoWhereTheyBelong) {
    const PlanCase& c = GetParam();
    const auto plan = PlanLoad(FileOf(c.file), c.list, c.from);
    // An empty plan is never a success: it comes back as a fault, so the caller cannot mistake it
    // for work done.
    if (c.targets.empty()) {
        ASSERT_TRUE(std::holds_alternative<TargetFault>(plan));
        EXPECT_EQ(std::get<TargetFault>(plan), c.fault);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<LoadPlan>(plan));
    // Targets follow the order of the list, not of the file: the list 5, 1 gives 5 first.
    EXPECT_EQ(std::get<LoadPlan>(plan).targets, c.targets);
    EXPECT_EQ(std::get<LoadPlan>(plan).notInFile, c.notInFile);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadPlans, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::commands
