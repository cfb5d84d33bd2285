// doctor's tally and diagnosis: how each query's end is counted, and which cause each
// pattern points to. The replies are real frames, judged by the same reply check as the line.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "commands/doctor_diagnosis.h"
#include "commands/doctor_tally.h"
#include "commands/frames.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"
#include "tests/support/modbus_frames.h"

namespace kt7604::commands {
namespace {

using testing::Framed;

// The first six kinds are the end of a query and go through Add; Unasked and Stray arrive outside
// any query and have their own entry points in the tally.
enum class Kind { Good, Timeout, BadCrc, Cut, FromOther, Exception, Unasked, Stray };

struct Event {
    Kind kind;
    int station;    // the station asked (Unasked: the frame's station; Stray: the byte count)
    int other = 0;  // FromOther: the station the frame comes from
};

// Two digits with a leading zero, so station 9 becomes "09" and stays a whole byte in the text
// given to Framed. The buffer has room for any one-byte station and the terminator.
std::string StationHex(int station) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", station);
    return hex;
}

// A function 03 reply announcing 0A, that is ten, data bytes. With the address, function, count
// and two check bytes that Framed adds, it is 15 bytes long.
std::vector<std::uint8_t> ReplyOf(int station) {
    return Framed(StationHex(station) + " 03 0A 01 F4 02 58 00 16 00 2D 03 F5");
}

// Checks the bytes against the request for the station asked, whoever sent them, so an intact
// frame from another station is still judged a bad reply. The reply is stored first because the
// check reads it from the result.
transport::Result Judged(int asked, std::vector<std::uint8_t> bytes) {
    const transport::Request request = MeasurementRequest(asked);
    transport::Result r;
    r.reply = std::move(bytes);
    r.check = CheckReply(request.frame, r.reply, request.replyLength, sensor::kFrames);
    // The order matters: a well-formed exception is not Good, so it must be picked out before the
    // rest falls to BadReply.
    r.outcome = r.check.Good()                                  ? transport::Outcome::Reply
                : r.check.WellFormed() && r.check.exceptionCode ? transport::Outcome::Exception
                                                                : transport::Outcome::BadReply;
    // The time depends on the station asked, which makes it predictable in the tests: station 5
    // takes 25 ms.
    r.roundTrip = std::chrono::milliseconds(20 + asked);
    return r;
}

void Play(DoctorTally& tally, const Event& e) {
    switch (e.kind) {
        case Kind::Good:
            tally.Add(e.station, Judged(e.station, ReplyOf(e.station)));
            return;
        case Kind::Timeout: {
            transport::Result r;
            // A timeout carries no reply and no check, so it does not go through Judged.
            r.outcome = transport::Outcome::Timeout;
            tally.Add(e.station, r);
            return;
        }
        case Kind::BadCrc: {
            std::vector<std::uint8_t> bytes = ReplyOf(e.station);
            // Inverting the last byte is sure to break the check code while address, function and
            // data stay intact.
            bytes.back() ^= 0xFF;
            tally.Add(e.station, Judged(e.station, bytes));
            return;
        }
        case Kind::Cut: {
            std::vector<std::uint8_t> bytes = ReplyOf(e.station);
            // Seven of the 15 bytes: the header still announces ten data bytes, but four have
            // come.
            bytes.resize(7);
            tally.Add(e.station, Judged(e.station, bytes));
            return;
        }
        case Kind::FromOther:
            // The frame is intact and its check code is right; just the address differs from the
            // station asked.
            tally.Add(e.station, Judged(e.station, ReplyOf(e.other)));
            return;
        case Kind::Exception: {
            // 83 is function 03 with the top bit set, which marks a Modbus exception; 02 is its
            // code.
            tally.Add(e.station, Judged(e.station, Framed(StationHex(e.station) + " 83 02")));
            return;
        }
        case Kind::Unasked:
            tally.AddUnasked(ReplyOf(e.station));
            return;
        case Kind::Stray:
            tally.AddStrayBytes(static_cast<std::uint64_t>(e.station));
            return;
    }
}

// Five rounds over stations 1..4, every query answered, with `changes` in place of some.
std::vector<Event> Rounds(std::vector<std::pair<std::size_t, Event>> changes,
                          std::vector<Event> after = {}) {
    std::vector<Event> events;
    for (int round = 0; round < 5; ++round) {
        for (int s = 1; s <= 4; ++s) {
            events.push_back({Kind::Good, s});
        }
    }
    // An index is round * 4 + station - 1, with rounds from 0, so 7 is station 4 in the second
    // round. It must stay below 20, as the access is unchecked. The event is replaced, which keeps
    // the number of queries the same unless the new one is no query.
    for (const auto& [at, e] : changes) {
        events[at] = e;
    }
    events.insert(events.end(), after.begin(), after.end());
    return events;
}

// The findings are compared as a vector, so their order counts, as does the order of stations
// within each.
struct DoctorCase {
    std::string name;
    std::vector<Event> events;
    std::vector<Finding> findings;
    friend void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }
};

// Indexes 2, 6, 10, 14 and 18 are all five queries to station 3, which makes it silent; one
// timeout each on stations 1 and 3 counts as noise instead. A foreign frame from station 3, which
// had answered just before, points to 3, while one from the unlisted station 9 points to the
// station asked. The late-reply case spells out its events because the unasked frame has to follow
// the timeout directly, before station 2 has answered.
const std::vector<DoctorCase> kPatterns = {
    {"Clean", Rounds({}), {}},
    {"NothingAnswers",
     [] {
         std::vector<Event> e;
         // Eight timeouts over four stations, so each is asked twice without an answer.
         for (int i = 0; i < 8; ++i) {
             e.push_back({Kind::Timeout, 1 + i % 4});
         }
         return e;
     }(),
     {{Cause::NothingAnswers, {1, 2, 3, 4}}}},
    {"OneStationSilent",
     Rounds({{2, {Kind::Timeout, 3}},
             {6, {Kind::Timeout, 3}},
             {10, {Kind::Timeout, 3}},
             {14, {Kind::Timeout, 3}},
             {18, {Kind::Timeout, 3}}}),
     {{Cause::StationSilent, {3}}}},
    {"CheckCodeErrors",
     Rounds({{0, {Kind::BadCrc, 1}}, {10, {Kind::BadCrc, 3}}}),
     {{Cause::Noise, {1, 3}}}},
    {"StrayBytesAlone", Rounds({}, {{Kind::Stray, 3}}), {{Cause::Noise, {1, 2, 3, 4}}}},
    {"AFrameOfAStationThatHadAnswered",
     Rounds({}, {{Kind::Unasked, 3}}),
     {{Cause::TwoAtOneAddress, {3}}}},
    {"ItsSecondFrameInTheNextStationsWait",
     Rounds({{7, {Kind::FromOther, 4, 3}}}),
     {{Cause::TwoAtOneAddress, {3}}}},
    {"ALateReplyIsNoTwin",
     {{Kind::Good, 1},
      {Kind::Timeout, 2},
      {Kind::Unasked, 2},
      {Kind::Good, 3},
      {Kind::Good, 4},
      {Kind::Good, 1},
      {Kind::Good, 2},
      {Kind::Good, 3},
      {Kind::Good, 4}},
     {{Cause::LooseStation, {2}}}},
    {"ACorrectFrameFromAStationThatHadNotAnswered",
     Rounds({{0, {Kind::FromOther, 1, 9}}}),
     {{Cause::TwoAtOneAddress, {1}}}},
    {"CutShort", Rounds({{5, {Kind::Cut, 2}}}), {{Cause::CutShort, {2}}}},
    {"TimeoutsOnSeveralStations",
     Rounds({{0, {Kind::Timeout, 1}}, {10, {Kind::Timeout, 3}}}),
     {{Cause::Noise, {1, 3}}}},
    {"Exceptions", Rounds({{3, {Kind::Exception, 4}}}), {{Cause::Refused, {4}}}},
    {"ASilentStationAndNoise",
     Rounds({{0, {Kind::BadCrc, 1}},
             {2, {Kind::Timeout, 3}},
             {6, {Kind::Timeout, 3}},
             {10, {Kind::Timeout, 3}},
             {14, {Kind::Timeout, 3}},
             {18, {Kind::Timeout, 3}}}),
     {{Cause::StationSilent, {3}}, {Cause::Noise, {1}}}},
};

class DoctorPatterns : public ::testing::TestWithParam<DoctorCase> {};

TEST_P(DoctorPatterns, PointToTheirCause) {
    // The list must name the same stations 1 to 4 that Rounds plays.
    DoctorTally tally({1, 2, 3, 4});
    for (const Event& e : GetParam().events) {
        Play(tally, e);
    }
    EXPECT_EQ(Diagnose(tally), GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(Bus, DoctorPatterns, ::testing::ValuesIn(kPatterns),
                         [](const auto& info) { return info.param.name; });

TEST(DoctorTally, CountsEachEndOnceAndTheReplyTimes) {
    DoctorTally tally({5, 6});
    for (const Event& e : std::vector<Event>{{Kind::Good, 5},
                                             {Kind::Timeout, 5},
                                             {Kind::BadCrc, 5},
                                             {Kind::FromOther, 5, 6},
                                             {Kind::Exception, 5},
                                             {Kind::Cut, 5},
                                             {Kind::Good, 5},
                                             {Kind::Unasked, 5},
                                             {Kind::Unasked, 9}}) {
        Play(tally, e);
    }
    const StationTally& t = tally.stations().front();
    EXPECT_EQ(t.station, 5);
    // Seven of the nine events are queries to station 5; the two unasked frames do not count as
    // polls.
    EXPECT_EQ(t.polls, 7U);
    EXPECT_EQ(t.answers, 2U);
    EXPECT_EQ(t.timeouts, 1U);
    EXPECT_EQ(t.checkCodeErrors, 1U);
    // The frame from station 6 is charged to station 5, which was asked.
    EXPECT_EQ(t.wrongStation, 1U);
    EXPECT_EQ(t.exceptions, 1U);
    EXPECT_EQ(t.cutShort, 1U);
    EXPECT_EQ(t.answeredTwice, 1U);  // the frame after its last answer
    EXPECT_FALSE(t.Clean());
    EXPECT_EQ(tally.strangers(), 1U);  // station 9 is not on the list
    // Three answers (two replies, one exception) at 25 ms each.
    ASSERT_TRUE(t.MedianReplyTime());
    EXPECT_EQ(*t.MedianReplyTime(), std::chrono::milliseconds(25));
    // Station 6 was never asked, so its frame in station 5's wait leaves its own count at zero,
    // and without answers it has no median.
    EXPECT_EQ(tally.stations()[1].polls, 0U);
    EXPECT_FALSE(tally.stations()[1].MedianReplyTime());
}

TEST(DoctorTally, MedianAndWorstByNearestRank) {
    DoctorTally tally({1});
    // Out of order on purpose, so the tally cannot rely on the times arriving sorted.
    for (const int ms : {30, 10, 50, 20}) {
        transport::Result r = Judged(1, ReplyOf(1));
        // Replaces the 21 ms that Judged sets for station 1.
        r.roundTrip = std::chrono::milliseconds(ms);
        tally.Add(1, r);
    }
    // Sorted, the times are 10, 20, 30 and 50. Half of four is rank 2, so the median is the
    // measured 20 and not the average of 25.
    EXPECT_EQ(*tally.stations()[0].MedianReplyTime(), std::chrono::milliseconds(20));
    EXPECT_EQ(*tally.stations()[0].WorstReplyTime(), std::chrono::milliseconds(50));
    EXPECT_TRUE(tally.stations()[0].Clean());
}

}  // namespace
}  // namespace kt7604::commands
