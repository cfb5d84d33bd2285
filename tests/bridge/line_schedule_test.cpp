#include "bridge/line_schedule.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kt7604::bridge {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

const SteadyClock::time_point t0{};

// Drives a schedule like a line would: one exchange of `exchange` at a time, the stations in
// `dead` never answering (each failure costing `failCost`). Returns the times each station
// was asked.
std::map<std::size_t, std::vector<SteadyClock::time_point>> DriveLine(
    LineSchedule& s, SteadyClock::duration until, SteadyClock::duration exchange,
    const std::vector<std::size_t>& dead = {}, SteadyClock::duration failCost = 0ms) {
    std::map<std::size_t, std::vector<SteadyClock::time_point>> asked;
    SteadyClock::time_point now = t0;
    while (now < t0 + until) {
        const std::optional<std::size_t> i = s.Next(now);
        if (!i) {
            now = s.NextDue();
            continue;
        }
        asked[*i].push_back(now);
        if (std::find(dead.begin(), dead.end(), *i) != dead.end()) {
            now += failCost;
            s.Failed(*i, now);
        } else {
            now += exchange;
            s.Answered(*i, now);
        }
    }
    return asked;
}

TEST(LineLoad, IsWireTimeOverIntervalSummedAndStretchesOnlyBeyondTheUsableShare) {
    EXPECT_DOUBLE_EQ(LineLoad({1000ms, 1000ms, 500ms}, 50ms), 0.05 + 0.05 + 0.1);
    EXPECT_DOUBLE_EQ(StretchFactor(0.5), 1.0);
    EXPECT_DOUBLE_EQ(StretchFactor(0.9), 1.0);
    EXPECT_DOUBLE_EQ(StretchFactor(1.8), 2.0);
}

TEST(LineSchedule, EveryStationGetsItsIntervalWithoutDrift) {
    LineSchedule s({1000ms, 1000ms, 500ms, 1000ms}, 30ms, 60s, t0);
    EXPECT_DOUBLE_EQ(s.stretch(), 1.0);
    auto asked = DriveLine(s, 20s, 30ms);
    const std::map<std::size_t, std::size_t> expected = {{0, 20}, {1, 20}, {2, 40}, {3, 20}};
    for (const auto& [i, count] : expected) {
        ASSERT_GE(asked[i].size(), count - 1) << i;
        EXPECT_LE(asked[i].size(), count) << i;
        // A fixed period: the k-th turn lies k intervals after the first, within the time of
        // the exchanges queued before it.
        const auto first = asked[i].front();
        const auto interval = s.Interval(i);
        for (std::size_t k = 0; k < asked[i].size(); ++k) {
            EXPECT_LT(asked[i][k] - (first + interval * static_cast<long>(k)), 4 * 30ms)
                << "station " << i << " turn " << k;
        }
        EXPECT_EQ(s.Late(i), 0U);
    }
}

TEST(LineSchedule, StationsStartStaggeredOverTheirFirstInterval) {
    LineSchedule s({1000ms, 1000ms, 1000ms, 1000ms}, 10ms, 60s, t0);
    EXPECT_EQ(s.Due(0), t0);
    EXPECT_EQ(s.Due(1), t0 + 250ms);
    EXPECT_EQ(s.Due(2), t0 + 500ms);
    EXPECT_EQ(s.Due(3), t0 + 750ms);
}

TEST(LineSchedule, AnOverloadedLineStretchesEveryIntervalAlikeAndStarvesNone) {
    // 40 stations at 1 s with 34 ms exchanges: 1.36 s of line time per second.
    std::vector<milliseconds> intervals(40, 1000ms);
    LineSchedule s(intervals, 34ms, 60s, t0);
    EXPECT_NEAR(s.load(), 1.36, 1e-9);
    EXPECT_NEAR(s.stretch(), 1.36 / 0.9, 1e-9);
    auto asked = DriveLine(s, 60s, 34ms);
    std::size_t least = SIZE_MAX;
    std::size_t most = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        EXPECT_EQ(s.Interval(i), milliseconds(1512)) << i;
        least = std::min(least, asked[i].size());
        most = std::max(most, asked[i].size());
        EXPECT_EQ(s.Late(i), 0U) << i;
    }
    EXPECT_LE(most - least, 1U);
    EXPECT_GE(least, 39U);  // 60 s / 1.512 s
}

TEST(LineSchedule, ADeadStationBacksOffSoTheOthersKeepTheirRate) {
    // Three stations at 100 ms; station 1 dead, each attempt costing 250 ms of waiting.
    LineSchedule s({100ms, 100ms, 100ms}, 20ms, 2000ms, t0);
    auto asked = DriveLine(s, 20s, 20ms, {1}, 250ms);
    // The dead station: pauses of 200, 400, 800, 1600 ms, then the 2 s limit.
    ASSERT_GE(asked[1].size(), 6U);
    const std::vector<milliseconds> pauses = {200ms, 400ms, 800ms, 1600ms, 2000ms, 2000ms};
    for (std::size_t k = 0; k + 1 < asked[1].size() && k < pauses.size(); ++k) {
        const auto gap = asked[1][k + 1] - asked[1][k];
        EXPECT_GE(gap, pauses[k] + 250ms) << k;
        EXPECT_LT(gap, pauses[k] + 250ms + 60ms) << k;
    }
    EXPECT_LE(asked[1].size(), 14U);
    EXPECT_FALSE(s.Online(1));
    // The others lose at most the turns that fall into a dead attempt's 250 ms (three of
    // 100 ms), and none else, of their 200 turns in 20 s.
    for (std::size_t i : {0U, 2U}) {
        EXPECT_GE(asked[i].size(), 200U - 3U * asked[1].size()) << i;
        EXPECT_LE(asked[i].size(), 200U) << i;
        EXPECT_TRUE(s.Online(i));
    }
}

TEST(LineSchedule, OfflineAndOnlineAreReportedOnceAndTheStationReturnsToItsInterval) {
    LineSchedule s({1000ms}, 10ms, 30s, t0);
    EXPECT_TRUE(s.Failed(0, t0));
    EXPECT_FALSE(s.Online(0));
    EXPECT_FALSE(s.Failed(0, t0 + 2s));
    EXPECT_EQ(s.Due(0), t0 + 2s + 4s);
    EXPECT_TRUE(s.Answered(0, t0 + 6s));
    EXPECT_TRUE(s.Online(0));
    EXPECT_EQ(s.Due(0), t0 + 7s);
    EXPECT_FALSE(s.Answered(0, t0 + 7s + 10ms));
    EXPECT_EQ(s.Due(0), t0 + 8s);
}

TEST(LineSchedule, MissedTurnsAreSkippedAndCountedNotBunched) {
    LineSchedule s({100ms}, 10ms, 30s, t0);
    ASSERT_EQ(s.Next(t0), 0U);
    // The reply took 350 ms (a slow line): turns at 100, 200 and 300 ms are gone.
    s.Answered(0, t0 + 350ms);
    EXPECT_EQ(s.Due(0), t0 + 400ms);
    EXPECT_EQ(s.Late(0), 3U);
    EXPECT_FALSE(s.Next(t0 + 399ms));
    EXPECT_EQ(s.Next(t0 + 400ms), 0U);
}

TEST(LineSchedule, TheStationDueFirstGoesFirst) {
    LineSchedule s({300ms, 300ms, 300ms}, 10ms, 30s, t0);
    // Due at 0, 100 and 200 ms; at 250 ms all are due and the oldest turn wins.
    EXPECT_EQ(s.Next(t0 + 250ms), 0U);
    s.Answered(0, t0 + 260ms);
    EXPECT_EQ(s.Next(t0 + 260ms), 1U);
    s.Answered(1, t0 + 270ms);
    EXPECT_EQ(s.Next(t0 + 270ms), 2U);
    s.Answered(2, t0 + 280ms);
    EXPECT_FALSE(s.Next(t0 + 280ms));
    EXPECT_EQ(s.NextDue(), t0 + 300ms);
}

}  // namespace
}  // namespace kt7604::bridge
