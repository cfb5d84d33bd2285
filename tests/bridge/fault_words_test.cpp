// The bridge's log words for how an exchange ended, written from the result's data alone.

#include "bridge/fault_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "modbus/reply_check.h"
#include "sensor/registers.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::testing {
namespace {

// One case: a finished exchange and the exact line it must be worded as. The name also becomes the
// test's name suffix, so it must be unique and hold only letters, digits and underscores.
struct WordsRow {
    const char* name;
    transport::Result result;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of the struct's raw bytes.
void PrintTo(const WordsRow& row, std::ostream* os) {
    *os << row.name;
}

// Station 1 is asked for 5 registers from 0, so a full reply has 3 header bytes, 10 data bytes and
// 2 check bytes: the 15 passed to CheckReply below. It must stay defined above kRows, whose
// initializers read it through Ended.
const std::vector<std::uint8_t> kRead = Bytes("01 03 00 00 00 05 85 C9");

// Builds a result as if the exchange had ended this way. The outcome is taken as given while the
// check is computed from the reply bytes, so the two may disagree: WellFormedButWanting is a
// BadReply whose frame passes every check. The reply must be stored before it is checked.
transport::Result Ended(transport::Outcome outcome, std::vector<std::uint8_t> reply = {}) {
    transport::Result r;
    r.outcome = outcome;
    r.reply = std::move(reply);
    r.check = CheckReply(kRead, r.reply, 15, sensor::kFrames);
    return r;
}

const std::vector<WordsRow> kRows = {
    {"Reply", Ended(transport::Outcome::Reply), "reply"},
    {"Timeout",
     [] {
         transport::Result r = Ended(transport::Outcome::Timeout);
         r.attempts = 3;
         return r;
     }(),
     "no reply after 3 attempt(s)"},
    {"CutReply", Ended(transport::Outcome::BadReply, Bytes("01 03 0A 01")),
     "bad reply: check code wrong, length 4 of 15 (received 01 03 0A 01)"},
    {"OtherStation",
     Ended(transport::Outcome::BadReply, Framed("02 03 0A 01 F4 02 58 00 16 00 2D 03 F5")),
     "bad reply: another station (received 02 03 0A 01 F4 02 58 00 16 00 2D 03 F5 07 15)"},
    {"WellFormedButWanting",
     Ended(transport::Outcome::BadReply, Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5")),
     "bad reply: well formed (received 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6)"},
    {"Exception",
     [] {
         // Function 0x83 is 0x03 with the top bit set, and 02 is the exception code. Ended does
         // not extract that code, so it is set by hand.
         transport::Result r = Ended(transport::Outcome::Exception, Framed("01 83 02"));
         r.exceptionCode = 2;
         return r;
     }(),
     "exception 2 (illegal data address)"},
    {"LinkLost",
     [] {
         transport::Result r = Ended(transport::Outcome::PortError);
         r.link = {LinkFault::Lost, "/dev/ttyUSB0", {}};
         return r;
     }(),
     "port: gone away"},
};

class ResultWordsTest : public ::testing::TestWithParam<WordsRow> {};

TEST_P(ResultWordsTest, SaysHowTheExchangeEnded) {
    EXPECT_EQ(bridge::ResultWords(GetParam().result), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Results, ResultWordsTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFailureWordsTest, EachKindHasItsOwnWords) {
    const std::vector<LinkFault> kinds = {
        LinkFault::Missing, LinkFault::Busy,        LinkFault::NotSerial, LinkFault::Unsupported,
        LinkFault::Refused, LinkFault::Unreachable, LinkFault::Lost};
    std::vector<std::string> seen;
    for (const LinkFault kind : kinds) {
        // The path and detail stay the same for each kind, so any difference in the words comes
        // from the kind alone.
        const std::string words = bridge::LinkFailureWords({kind, "/dev/ttyUSB0", "9600"});
        EXPECT_FALSE(words.empty());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), words), 0) << words;
        seen.push_back(words);
    }
    // Other has no wording of its own: the detail is the whole text, which is why it is left out
    // of the list above.
    EXPECT_EQ(bridge::LinkFailureWords({LinkFault::Other, "/dev/ttyUSB0", "Input/output error"}),
              "Input/output error");
    // Unreachable puts its cause in brackets: the wait if one is given, else the detail, and no
    // brackets when both are absent.
    EXPECT_EQ(
        bridge::LinkFailureWords(
            {LinkFault::Unreachable, "tcp://127.0.0.1:502", {}, std::chrono::milliseconds(400)}),
        "unreachable (no connection within 400 ms)");
    EXPECT_EQ(bridge::LinkFailureWords({LinkFault::Unreachable, "tcp://127.0.0.1:502", "No route"}),
              "unreachable (No route)");
    EXPECT_EQ(bridge::LinkFailureWords({LinkFault::Unreachable, "tcp://127.0.0.1:502", {}}),
              "unreachable");
}

}  // namespace
}  // namespace kt7604::testing
