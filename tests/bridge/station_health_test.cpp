// A station's health: what each poll makes of it, and which changes are news.

#include "bridge/station_health.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kt7604::bridge {
namespace {

transport::Result Good(int ms) {
    transport::Result r;
    r.outcome = transport::Outcome::Reply;
    r.roundTrip = std::chrono::milliseconds(ms);
    return r;
}

transport::Result Failed(transport::Outcome outcome, ReplyCheck check = {}) {
    transport::Result r;
    r.outcome = outcome;
    r.check = check;
    return r;
}

// Starting point for bad replies: a test clears one flag or sets the lengths, and what it changed
// decides the fault named.
ReplyCheck Passing() {
    ReplyCheck c;
    c.crcOk = c.stationOk = c.functionOk = true;
    return c;
}

struct BandCase {
    std::optional<long long> published;
    long long now;
    bool moved;
};

class ReplyTimeBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(ReplyTimeBand, MovesOnlyBeyondAFifthAndFiveMilliseconds) {
    const BandCase& c = GetParam();
    EXPECT_EQ(ReplyTimeMoved(c.published, c.now), c.moved);
}

// The step must be more than a fifth of the published time and at least 5 ms. From 30 a fifth is
// 6, so 36 stays and 37 moves; from 100 it is 20, so 80 and 120 stay and 121 moves. From 3 a fifth
// is under 1, so the 5 ms limit decides: 7 is 4 away and stays, 8 is 5 away and moves.
INSTANTIATE_TEST_SUITE_P(Band, ReplyTimeBand,
                         ::testing::Values(BandCase{std::nullopt, 30, true},
                                           BandCase{30, 30, false}, BandCase{30, 36, false},
                                           BandCase{30, 37, true}, BandCase{30, 23, true},
                                           BandCase{100, 120, false}, BandCase{100, 121, true},
                                           BandCase{100, 80, false}, BandCase{3, 7, false},
                                           BandCase{3, 8, true}));

// One tracker goes through the whole sequence, so each expectation rests on the polls before it.
// The results of Polled and LineDown tell whether there is news.
TEST(HealthTracker, EachPollChangesWhatItMustAndNothingElse) {
    HealthTracker t;
    EXPECT_TRUE(t.Polled(Good(30), true)) << "first heard: online";
    EXPECT_EQ(t.health().state, StationState::Online);
    EXPECT_EQ(t.health().replyMs, 30);
    EXPECT_FALSE(t.Polled(Good(34), true)) << "jitter is no news";
    EXPECT_EQ(t.health().replyMs, 30);
    // Against the kept 30, 40 is 10 away and beyond the band. Had the 34 been stored, the step
    // would be 6, under a fifth of 34, and a slow drift could pass unnoticed.
    EXPECT_TRUE(t.Polled(Good(40), true));
    EXPECT_EQ(t.health().replyMs, 40);

    EXPECT_TRUE(t.Polled(Failed(transport::Outcome::Timeout), false));
    EXPECT_EQ(t.health().state, StationState::NoAnswer);
    EXPECT_EQ(t.health().failedPolls, 1U);
    EXPECT_EQ(t.health().lastFault, "no reply");
    EXPECT_EQ(t.health().replyMs, 40) << "the reply time of the good replies stays";
    EXPECT_TRUE(t.Polled(Failed(transport::Outcome::Timeout), false)) << "the count moved";
    EXPECT_EQ(t.health().failedPolls, 2U);

    ReplyCheck crc = Passing();
    crc.crcOk = false;
    EXPECT_TRUE(t.Polled(Failed(transport::Outcome::BadReply, crc), false));
    EXPECT_EQ(t.health().state, StationState::BadReplies);
    EXPECT_EQ(t.health().lastFault, "check code");
    // The reply time is 40 as before, so the change of state alone makes this news.
    EXPECT_TRUE(t.Polled(Good(40), true));
    EXPECT_EQ(t.health().state, StationState::Online);
    EXPECT_EQ(t.health().lastFault, "check code") << "the last fault is remembered";
    // Two timeouts and one bad reply; the good poll after them does not reset the count.
    EXPECT_EQ(t.health().failedPolls, 3U);

    EXPECT_TRUE(t.LineDown());
    EXPECT_EQ(t.health().state, StationState::NoAnswer);
    EXPECT_EQ(t.health().lastFault, "line");
    EXPECT_FALSE(t.LineDown()) << "said once";
}

struct KindCase {
    // Becomes the test's name suffix, so it must be unique in the list and hold only letters,
    // digits or underscores.
    const char* name;
    transport::Outcome outcome;
    ReplyCheck check;
    std::string kind;
};

class FaultKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FaultKindTest, NamesTheFirstCheckThatFailed) {
    const KindCase& c = GetParam();
    EXPECT_EQ(FaultKind(Failed(c.outcome, c.check)), c.kind);
}

// Edits a fresh copy of the passing check and returns it. The parameter is a plain function
// pointer, so the lambdas given here must capture nothing.
ReplyCheck With(void (*edit)(ReplyCheck&)) {
    ReplyCheck c = Passing();
    edit(c);
    return c;
}

// An exception keeps its kind even with a passing check, and a bad reply whose checks all hold
// falls back to the general kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultKindTest,
    ::testing::Values(KindCase{"Timeout", transport::Outcome::Timeout, {}, "no reply"},
                      KindCase{"Exception", transport::Outcome::Exception, Passing(), "exception"},
                      KindCase{"Port", transport::Outcome::PortError, {}, "line"},
                      KindCase{"CheckCode", transport::Outcome::BadReply,
                               With([](ReplyCheck& c) { c.crcOk = false; }), "check code"},
                      KindCase{"Length", transport::Outcome::BadReply, With([](ReplyCheck& c) {
                                   // Both the length, 7 against 15, and the station are wrong, and
                                   // the expected kind is the length: it has to be tested before
                                   // the station.
                                   c.length = 7;
                                   c.expectedLength = 15;
                                   c.stationOk = false;
                               }),
                               "length"},
                      KindCase{"Station", transport::Outcome::BadReply,
                               With([](ReplyCheck& c) { c.stationOk = false; }), "wrong station"},
                      KindCase{"Function", transport::Outcome::BadReply,
                               With([](ReplyCheck& c) { c.functionOk = false; }), "wrong function"},
                      KindCase{"WellFormedButWanting", transport::Outcome::BadReply, Passing(),
                               "bad reply"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sides are parsed before they are compared, so key order and spacing don't matter, but a
// missing or extra key fails.
TEST(HealthPayload, HoldsEveryFieldAndNullBeforeTheFirstReply) {
    StationHealth h;
    EXPECT_EQ(nlohmann::json::parse(HealthPayload(h)),
              nlohmann::json::parse(
                  R"({"state":"no answer","failed_polls":0,"last_fault":"none","reply_ms":null})"));
    h.state = StationState::BadReplies;
    h.failedPolls = 4;
    h.lastFault = "check code";
    h.replyMs = 31;
    EXPECT_EQ(
        nlohmann::json::parse(HealthPayload(h)),
        nlohmann::json::parse(
            R"({"state":"bad replies","failed_polls":4,"last_fault":"check code","reply_ms":31})"));
}

}  // namespace
}  // namespace kt7604::bridge
