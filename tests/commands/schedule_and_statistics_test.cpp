// poll's fixed schedule (no drift, late ticks counted and never bunched) and its statistics.

#include <gtest/gtest.h>

#include <ostream>

#include "commands/poll_schedule.h"
#include "commands/poll_statistics.h"

namespace kt7604::commands {
namespace {

using namespace std::chrono_literals;
using Clock = PollSchedule::Clock;

// One run of the schedule: ends[i] goes into call i as its "now" and sends[i] is what that call
// must give back, so the two lists need the same length.
struct Case {
    std::string name;
    std::chrono::milliseconds interval;
    // When each exchange ends, after the start; the first call's "now" is the start itself.
    std::vector<std::chrono::milliseconds> ends;
    std::vector<std::chrono::milliseconds> sends;  // expected send times after the start
    // Total over the run, in missed ticks and not in late sends.
    std::uint64_t late;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Ticks lie at start + k * interval. In SeveralMissedTicksGoOnceNotBunched the second call comes
// at 350 ms, past ticks 100, 200 and 300: one send goes at once, late grows by 3, and the next
// send is back on the grid at 400. With an interval of 0 there is no grid and nothing counts as
// late.
const std::vector<Case> kCases = {
    {"RepliesInTimeKeepTheGrid", 100ms, {0ms, 7ms, 133ms, 260ms}, {0ms, 100ms, 200ms, 300ms}, 0},
    {"SlowReplyDoesNotShiftTheRest",
     100ms,
     {0ms, 99ms, 150ms, 201ms},
     {0ms, 100ms, 200ms, 300ms},
     0},
    {"OneLateTickGoesAtOnce", 100ms, {0ms, 130ms, 180ms}, {0ms, 130ms, 200ms}, 1},
    {"SeveralMissedTicksGoOnceNotBunched", 100ms, {0ms, 350ms, 360ms}, {0ms, 350ms, 400ms}, 3},
    {"LateAgainAfterALateTick", 100ms, {0ms, 130ms, 210ms}, {0ms, 130ms, 210ms}, 2},
    {"ReplyExactlyOnTheTickIsNotLate", 100ms, {0ms, 100ms}, {0ms, 100ms}, 0},
    {"BackToBack", 0ms, {0ms, 3ms, 9ms}, {0ms, 3ms, 9ms}, 0},
};

class PollScheduleTest : public ::testing::TestWithParam<Case> {};

TEST_P(PollScheduleTest, SendTimes) {
    const Case& c = GetParam();
    // Away from the clock's zero, so a schedule that left out its start would fail.
    const Clock::time_point start{1000s};
    PollSchedule s(start, c.interval);
    std::vector<std::chrono::milliseconds> sends;
    for (auto end : c.ends) {
        sends.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(s.Next(start + end) - start));
    }
    EXPECT_EQ(sends, c.sends);
    EXPECT_EQ(s.late(), c.late);
}

INSTANTIATE_TEST_SUITE_P(Schedules, PollScheduleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

transport::Result Answered(std::chrono::microseconds rtt) {
    transport::Result r;
    r.outcome = transport::Outcome::Reply;
    r.roundTrip = rtt;
    return r;
}

TEST(PollStatistics, CountsEachOutcome) {
    PollStatistics s;
    s.Add(Answered(1ms));
    // BadReply comes twice, so its counter differs from the rest; with the answer above, 1 + 5 = 6
    // are sent.
    for (auto o :
         {transport::Outcome::Timeout, transport::Outcome::BadReply, transport::Outcome::BadReply,
          transport::Outcome::Exception, transport::Outcome::PortError}) {
        transport::Result r;
        r.outcome = o;
        s.Add(r);
    }
    EXPECT_EQ(s.sent(), 6U);
    EXPECT_EQ(s.answered(), 1U);
    EXPECT_EQ(s.timeouts(), 1U);
    EXPECT_EQ(s.badReplies(), 2U);
    EXPECT_EQ(s.exceptions(), 1U);
    EXPECT_EQ(s.portErrors(), 1U);
}

TEST(PollStatistics, RoundTripsOfAHundredAnswersAreNearestRank) {
    PollStatistics s;
    EXPECT_FALSE(s.RoundTrips());
    // 100 .. 1 ms, in reverse so that order does not matter.
    for (int ms = 100; ms >= 1; --ms) {
        s.Add(Answered(std::chrono::milliseconds(ms)));
    }
    // Taken as an answer of 0 ms, it would pull min down to 0.
    transport::Result timeout;
    s.Add(timeout);  // no round trip of its own
    const auto t = s.RoundTrips();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->min, 1ms);
    // Of 100 sorted values the 50th is the median and the 99th is p99; averaging the middle two
    // would give 50.5 ms.
    EXPECT_EQ(t->median, 50ms);
    EXPECT_EQ(t->p99, 99ms);
    EXPECT_EQ(t->max, 100ms);
}

}  // namespace
}  // namespace kt7604::commands
