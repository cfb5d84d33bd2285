// The growing pause: the whole sequence of pauses for a rule and a series of random draws,
// the cap reached exactly and never passed, the jitter's bounds at both ends of the draw, and
// a success starting the sequence over.

#include "toolkit/growing_pause.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace kt7604::toolkit {
namespace {

using std::chrono::milliseconds;

// Just below one: the largest draw a source in [0, 1) can give.
const double kAlmostOne = std::nextafter(1.0, 0.0);

struct SequenceCase {
    const char* name;
    PauseRule rule;
    std::vector<double> draws;  // one per pause, in order
    std::vector<long long> pauses;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class GrowingPauseSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(GrowingPauseSequence, GivesEachPauseInTurn) {
    const SequenceCase& c = GetParam();
    std::size_t next = 0;
    GrowingPause pause(c.rule, [&] { return c.draws.at(next++); });
    std::vector<long long> got;
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
        got.push_back(pause.Next().count());
    }
    EXPECT_EQ(got, c.pauses);
    EXPECT_EQ(pause.Failures(), static_cast<int>(c.pauses.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrowingPauseSequence,
    ::testing::Values(
        // Doubling onto a cap that is a doubling of the first: reached exactly, then held.
        SequenceCase{"DoublesToTheCap",
                     {milliseconds(250), milliseconds(2000), 0.0},
                     {0, 0, 0, 0, 0, 0},
                     {250, 500, 1000, 2000, 2000, 2000}},
        // A cap between two doublings cuts the next one short.
        SequenceCase{"CapBetweenDoublings",
                     {milliseconds(50), milliseconds(300), 0.0},
                     {0, 0, 0, 0, 0},
                     {50, 100, 200, 300, 300}},
        // A cap at or below the first pause: every pause is the cap.
        SequenceCase{
            "CapBelowFirst", {milliseconds(500), milliseconds(400), 0.0}, {0, 0}, {400, 400}},
        // No random part: the draws do not matter.
        SequenceCase{"NoJitterIgnoresDraws",
                     {milliseconds(100), milliseconds(1000), 0.0},
                     {kAlmostOne, 0.5, kAlmostOne},
                     {100, 200, 400}},
        // A draw of zero takes nothing off; a quarter's jitter at the largest draw takes off
        // just under a quarter (249 of 1000), at half a draw an eighth.
        SequenceCase{"JitterAtItsBounds",
                     {milliseconds(1000), milliseconds(4000), 0.25},
                     {0.0, kAlmostOne, 0.5, kAlmostOne, 0.0},
                     {1000, 1501, 3500, 3001, 4000}},
        // Full jitter never takes the whole pause.
        SequenceCase{"FullJitterLeavesSomething",
                     {milliseconds(10), milliseconds(40), 1.0},
                     {kAlmostOne, kAlmostOne, kAlmostOne},
                     {1, 1, 1}},
        // Jitter beyond one is held to one.
        SequenceCase{
            "JitterAboveOneIsOne", {milliseconds(100), milliseconds(100), 3.0}, {0.5}, {50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrowingPause, StartsOverAfterASuccessAndLeavesTheRuleAlone) {
    GrowingPause pause({milliseconds(250), milliseconds(1000), 0.0}, [] { return 0.0; });
    EXPECT_EQ(pause.Next(), milliseconds(250));
    EXPECT_EQ(pause.Next(), milliseconds(500));
    pause.Reset();
    EXPECT_EQ(pause.Failures(), 0);
    EXPECT_EQ(pause.Next(), milliseconds(250));
    EXPECT_EQ(pause.Rule().cap, milliseconds(1000));
}

TEST(GrowingPause, NeverPassesTheCapHoweverManyFailures) {
    const PauseRule rule{milliseconds(1), milliseconds(86'400'000), 0.0};
    EXPECT_EQ(NominalPause(rule, 0), milliseconds(0));
    EXPECT_EQ(NominalPause(rule, 27), milliseconds(67'108'864));
    EXPECT_EQ(NominalPause(rule, 28), milliseconds(86'400'000));
    EXPECT_EQ(NominalPause(rule, 1'000'000), milliseconds(86'400'000));
}

TEST(GrowingPause, SystemSourceStaysWithinTheJitterAndVaries) {
    GrowingPause pause({milliseconds(1000), milliseconds(1000), 0.25});
    std::set<long long> seen;
    for (int i = 0; i < 2000; ++i) {
        const long long p = pause.Next().count();
        ASSERT_GT(p, 750);
        ASSERT_LE(p, 1000);
        seen.insert(p);
    }
    // 2000 draws over 250 possible values: a source stuck on one value, or on a few, shows.
    EXPECT_GT(seen.size(), 150U);
}

}  // namespace
}  // namespace kt7604::toolkit
