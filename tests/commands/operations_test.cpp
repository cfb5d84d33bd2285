// The commands' operations over a line the test answers: what each sends, in which order,
// and how a reply that is well formed but wrong is judged.

#include <gtest/gtest.h>

#include <ostream>

#include "commands/address.h"
#include "commands/parameter_commands.h"
#include "commands/read_measurement.h"
#include "commands/scan.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"
#include "tests/commands/fake_line.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::commands {
namespace {

using testing::Bytes;
using testing::FakeLine;
using testing::Framed;
using testing::Hex;

// `expected` holds either the register value to send or the reason for refusing the typed text.
struct Refusal_ {
    std::string name;
    int row;
    std::string typed;
    std::variant<std::uint16_t, Refusal> expected;
    friend void PrintTo(const Refusal_& c, std::ostream* os) { *os << c.name; }
};

const std::vector<Refusal_> kWrites = {
    {"ScaledRow", 0, "1.2345", std::uint16_t{12345}},
    {"ScaledRowLow", 0, "0.2", std::uint16_t{2000}},
    {"ScaledRowHigh", 0, "5", std::uint16_t{50000}},
    {"ScaledRowBelowRange", 0, "0.1999", Refusal::OutOfRange},
    {"ScaledRowAboveRange", 0, "5.0001", Refusal::OutOfRange},
    {"ModeQuery", 1, "1", std::uint16_t{1}},
    {"ModeThree", 1, "3", Refusal::OutOfRange},
    {"IntervalFraction", 2, "2.5", Refusal::NotWhole},
    {"ModeFraction", 1, "1.4", Refusal::NotWhole},
    {"CorrectionFraction", 4, "1.5", Refusal::NotWhole},
    {"CorrectionSmallFraction", 7, "999.0001", Refusal::NotWhole},
    {"CorrectionWholeWithPoint", 4, "5.0", std::uint16_t{5}},
    {"CorrectionFractionOutOfRangeSaysTheRange", 6, "1000.5", Refusal::OutOfRange},
    {"ScaledRowFourDecimals", 0, "4.9999", std::uint16_t{49999}},
    {"ScaledRowFiveDecimals", 0, "1.23456", Refusal::TooFine},
    {"ScaledRowFifthDecimalWouldRoundUp", 0, "4.99995", Refusal::TooFine},
    {"ScaledRowFifthDecimalAtTheBottom", 0, "0.20001", Refusal::TooFine},
    {"ScaledRowTrailingZeroIsNoDecimal", 0, "1.23450", std::uint16_t{12345}},
    {"ScaledRowTenThousandths", 0, "0.2001", std::uint16_t{2001}},
    {"IntervalMax", 2, "50000", std::uint16_t{50000}},
    {"IntervalZero", 2, "0", Refusal::OutOfRange},
    {"MappedRowOne", 3, "1", std::uint16_t{12}},
    {"MappedRowTwo", 3, "2", std::uint16_t{13}},
    {"MappedRowFour", 3, "4", std::uint16_t{14}},
    {"MappedRowEight", 3, "8", std::uint16_t{15}},
    {"MappedRowOtherValue", 3, "500", std::uint16_t{500}},
    {"Exponent", 4, "1e3", std::uint16_t{1000}},
    {"BlanksAround", 5, " 7 ", std::uint16_t{7}},
    {"Hex", 5, "0x10", Refusal::NotANumber},
    {"Empty", 6, "", Refusal::NotANumber},
    {"FullWidthDigits", 7, "１０", Refusal::NotANumber},
    {"NoSuchRow", 8, "1", Refusal::NoSuchRow},
};

class PrepareWriteTest : public ::testing::TestWithParam<Refusal_> {};

TEST_P(PrepareWriteTest, WireValueOrRefusal) {
    // Comparing the variants checks the kind of answer as well as its content, so a refusal can
    // never pass for a value.
    EXPECT_EQ(PrepareParameterWrite(GetParam().row, GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, PrepareWriteTest, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return info.param.name; });

TEST(ReadMeasurementOp, DecodesAVerifiedReplyAndNoValueAsNone) {
    FakeLine line;
    std::optional<MeasurementOutcome> got;
    ReadMeasurement(line, 3, {}, [&](const MeasurementOutcome& m) { got = m; });
    ASSERT_EQ(line.waiting.size(), 1U);
    EXPECT_EQ(Hex(line.waiting.front().first.frame), Hex(Framed("03 03 00 00 00 05")));
    // Five registers make 10 data bytes; with three header and two check bytes that is 15.
    EXPECT_EQ(line.waiting.front().first.replyLength, 15U);
    // FF FF in the third register is the sensor's mark for no value and must come out as an empty
    // optional, not as 65535. The others are plain numbers: 04 D2 is 1234 and 03 F5 is 1013.
    line.AnswerBytes(Framed("03 03 0A 04 D2 01 C8 FF FF 00 3D 03 F5"));
    ASSERT_TRUE(got && got->reading);
    EXPECT_EQ(got->reading->station, 3);
    const sensor::Measurement expected{{1234, 456, std::nullopt, 61, 1013}};
    EXPECT_EQ(got->reading->measurement, expected);
}

// The outcome must still arrive on a failure, since the caller waits for it; only the reading is
// left out.
TEST(ReadMeasurementOp, AFailureCarriesNoReading) {
    FakeLine line;
    std::optional<MeasurementOutcome> got;
    ReadMeasurement(line, 1, {}, [&](const MeasurementOutcome& m) { got = m; });
    line.Fail(transport::Outcome::BadReply);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->reading);
}

TEST(WriteParameterOp, WritesThenReadsBack) {
    FakeLine line;
    std::optional<WriteOutcome> got;
    WriteParameter(line, 1, 0, 12345, {}, [&](const WriteOutcome& w) { got = w; });
    const auto write = line.waiting.front().first.frame;
    // Row 0 is written at register 0A05 but read back at 0005. The value 12345 is 30 39 in hex.
    EXPECT_EQ(Hex(write), Hex(Framed("01 06 0A 05 30 39")));
    line.AnswerBytes(write);  // the echo
    // The echo shows that the request arrived, not what the sensor stored, so no outcome is given
    // until the read-back. FakeLine removes the answered request before it calls the handler, so
    // the single request waiting now is the read-back.
    ASSERT_FALSE(got);
    ASSERT_EQ(line.waiting.size(), 1U);
    EXPECT_EQ(Hex(line.waiting.front().first.frame), Hex(Framed("01 03 00 05 00 01")));
    line.AnswerBytes(Framed("01 03 02 30 39"));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Verified());
    EXPECT_EQ(got->readBack, 12345);
}

TEST(WriteParameterOp, AnEchoOfAnotherValueIsABadReplyAndNothingIsReadBack) {
    FakeLine line;
    std::optional<WriteOutcome> got;
    WriteParameter(line, 1, 0, 12345, {}, [&](const WriteOutcome& w) { got = w; });
    // 30 3A is 12346: the frame is well formed and its check code fits, so comparing the echo with
    // what was sent is what catches it.
    line.AnswerBytes(Framed("01 06 0A 05 30 3A"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->step, WriteStep::Write);
    EXPECT_EQ(got->result.outcome, transport::Outcome::BadReply);
    EXPECT_TRUE(line.waiting.empty());
}

// 20 is written and 00 0A, which is 10, comes back. Both exchanges succeed on the line, so
// `result.ok()` is true; a caller must ask `Verified()` to know that the value holds.
TEST(WriteParameterOp, AnotherValueReadBackIsNotVerified) {
    FakeLine line;
    std::optional<WriteOutcome> got;
    WriteParameter(line, 1, 2, 20, {}, [&](const WriteOutcome& w) { got = w; });
    line.AnswerBytes(line.waiting.front().first.frame);
    line.AnswerBytes(Framed("01 03 02 00 0A"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->step, WriteStep::ReadBack);
    EXPECT_TRUE(got->result.ok());
    EXPECT_FALSE(got->Verified());
    EXPECT_EQ(got->readBack, 10);
}

TEST(ChangeAddressOp, ConfirmsWithAQueryAtTheNewAddress) {
    FakeLine line;
    std::optional<ChangeOutcome> got;
    ChangeAddress(line, 1, 5, {}, FreeCheck::Skip, [&](const ChangeOutcome& c) { got = c; });
    EXPECT_EQ(Hex(line.waiting.front().first.frame), "01 06 0B 00 00 05 4B ED");
    // Five bytes and the check code: the reply to this change is shorter than the 8-byte request
    // and is no echo of it.
    EXPECT_EQ(line.waiting.front().first.replyLength, 7U);
    line.AnswerBytes(Framed("01 06 02 05 00"));
    ASSERT_EQ(line.waiting.size(), 1U);
    EXPECT_EQ(Hex(line.waiting.front().first.frame), Hex(Framed("05 03 00 00 00 05")));
    // Silence at the new address leaves the change unconfirmed but does not undo what the sensor
    // reported, so `reported` keeps 5 for the caller to show.
    line.Fail(transport::Outcome::Timeout);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->step, ChangeStep::Confirm);
    EXPECT_FALSE(got->Confirmed());
    EXPECT_EQ(got->reported, 5);
}

TEST(ChangeAddressOp, AReplyNamingAnotherAddressIsBadAndNotConfirmed) {
    FakeLine line;
    std::optional<ChangeOutcome> got;
    ChangeAddress(line, 1, 5, {}, FreeCheck::Skip, [&](const ChangeOutcome& c) { got = c; });
    // The fourth byte names the new address; 06 does not match the 5 asked for, so no confirming
    // query may follow.
    line.AnswerBytes(Framed("01 06 02 06 00"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->step, ChangeStep::Change);
    EXPECT_EQ(got->result.outcome, transport::Outcome::BadReply);
    EXPECT_TRUE(line.waiting.empty());
}

// `atNewAddress` is how the one query at the new address ends, before anything is written.
struct FreeCheckCase {
    std::string name;
    transport::Outcome atNewAddress;
    bool changeSent;  // whether the change followed the check
    friend void PrintTo(const FreeCheckCase& c, std::ostream* os) { *os << c.name; }
};

class ChangeAddressFreeCheck : public ::testing::TestWithParam<FreeCheckCase> {};

TEST_P(ChangeAddressFreeCheck, OneQueryAtTheNewAddressWithoutRetriesDecides) {
    const FreeCheckCase& c = GetParam();
    FakeLine line;
    std::optional<ChangeOutcome> got;
    // Two retries are asked for, to show that the check drops them while the change keeps them.
    ChangeAddress(line, 1, 5, {std::chrono::milliseconds(300), 2}, FreeCheck::Ask,
                  [&](const ChangeOutcome& o) { got = o; });
    ASSERT_EQ(line.waiting.size(), 1U);
    const transport::Request& check = line.waiting.front().first;
    EXPECT_EQ(Hex(check.frame), Hex(Framed("05 03 00 00 00 05")));
    // Silence is the normal result for a free address, so retries would just multiply the wait.
    EXPECT_EQ(check.retries, 0);
    EXPECT_EQ(check.timeout, std::chrono::milliseconds(300));
    if (c.atNewAddress == transport::Outcome::Reply) {
        line.AnswerBytes(Framed("05 03 0A 00 01 00 02 00 03 00 04 00 05"));
    } else {
        line.Fail(c.atNewAddress);
    }
    if (!c.changeSent) {
        ASSERT_TRUE(got);
        EXPECT_EQ(got->step, ChangeStep::Check);
        // A garbled reply or an exception still proves that somebody is there. A port error proves
        // nothing either way, so the change is stopped without calling the address occupied.
        EXPECT_EQ(got->Occupied(), c.atNewAddress != transport::Outcome::PortError);
        EXPECT_FALSE(got->Confirmed());
        EXPECT_TRUE(line.waiting.empty());
        return;
    }
    EXPECT_FALSE(got);
    ASSERT_EQ(line.waiting.size(), 1U);
    EXPECT_EQ(Hex(line.waiting.front().first.frame), "01 06 0B 00 00 05 4B ED");
    // The caller's retry count is back for the change itself.
    EXPECT_EQ(line.waiting.front().first.retries, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChangeAddressFreeCheck,
    ::testing::Values(
        FreeCheckCase{"NobodyAnswersSoTheChangeGoes", transport::Outcome::Timeout, true},
        FreeCheckCase{"AStationAnswers", transport::Outcome::Reply, false},
        FreeCheckCase{"AGarbledAnswerIsSomebody", transport::Outcome::BadReply, false},
        FreeCheckCase{"AnExceptionIsSomebody", transport::Outcome::Exception, false},
        FreeCheckCase{"ThePortFailed", transport::Outcome::PortError, false}),
    [](const auto& info) { return info.param.name; });

// What comes at each check: a frame station 1 pushed on its own (active upload), silence, or
// station 5's answer.
enum class AtCheck { PushFromOne, PushFromFive, Silence, AnswerFromFive };

// `answers` are delivered in order, one for each check. `pushedOnly` marks the outcome where
// nothing but frames from another station came, so it stays unknown whether the new address is
// taken.
struct PushedCase {
    std::string name;
    std::vector<AtCheck> answers;
    std::size_t checks;  // checks sent before the outcome
    bool changeSent;
    bool pushedOnly;
    friend void PrintTo(const PushedCase& c, std::ostream* os) { *os << c.name; }
};

class ChangeAddressWithPushes : public ::testing::TestWithParam<PushedCase> {};

TEST_P(ChangeAddressWithPushes, APushedFrameIsNoAnswerAtTheNewAddress) {
    const PushedCase& c = GetParam();
    FakeLine line;
    std::optional<ChangeOutcome> got;
    ChangeAddress(line, 1, 5, {}, FreeCheck::Ask, [&](const ChangeOutcome& o) { got = o; });
    std::size_t checks = 0;
    for (const AtCheck at : c.answers) {
        // An outcome that needs no further request leaves the line empty, and FakeLine must not be
        // asked to answer an empty queue.
        if (line.waiting.empty()) {
            break;
        }
        // A copy, because answering takes the request off the queue while its frame is still
        // needed to judge the reply.
        const transport::Request check = line.waiting.front().first;
        // The first five characters of the hex text are station and function: "05 03" is a check,
        // while the change begins "01 06" and ends the loop unanswered.
        if (Hex(check.frame).substr(0, 5) != "05 03") {
            break;
        }
        ++checks;
        transport::Result r;
        if (at == AtCheck::Silence) {
            r.outcome = transport::Outcome::Timeout;
        } else {
            r.reply = Framed(at == AtCheck::PushFromOne ? "01 03 0A 00 01 00 02 00 03 00 04 00 05"
                                                        : "05 03 0A 00 01 00 02 00 03 00 04 00 05");
            // The real reply check judges the frame, so one from station 1 fails as an answer to a
            // query at 5 and becomes BadReply. The check result travels along with the outcome, as
            // a pushed frame and a garbled reply share that same outcome.
            r.check = CheckReply(check.frame, r.reply, sensor::kFrames);
            r.outcome = r.check.Good() ? transport::Outcome::Reply : transport::Outcome::BadReply;
        }
        line.Answer(r);
    }
    EXPECT_EQ(checks, c.checks);
    if (c.changeSent) {
        EXPECT_FALSE(got);
        ASSERT_EQ(line.waiting.size(), 1U);
        EXPECT_EQ(Hex(line.waiting.front().first.frame), "01 06 0B 00 00 05 4B ED");
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(line.waiting.empty());
    // Not knowing and being occupied exclude each other: after pushes alone `pushedOnly` is set
    // and `Occupied()` is false, and after an answer from 5 it is the other way round.
    EXPECT_EQ(got->pushedOnly, c.pushedOnly);
    EXPECT_EQ(got->Occupied(), !c.pushedOnly);
}

// Three pushes and then silence fill the row that uses all the asks, so it holds while
// kFreeCheckAsks is 4; changing the constant means changing that row. The row with pushes alone
// offers one answer more than the limit, so an extra check would be counted and fail. A frame
// pushed by station 5 looks just like its answer, so it counts as somebody.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChangeAddressWithPushes,
    ::testing::Values(
        PushedCase{"APushThenSilence", {AtCheck::PushFromOne, AtCheck::Silence}, 2, true, false},
        PushedCase{
            "PushesUpToTheLastAsk",
            {AtCheck::PushFromOne, AtCheck::PushFromOne, AtCheck::PushFromOne, AtCheck::Silence},
            kFreeCheckAsks,
            true,
            false},
        PushedCase{
            "APushThenAnAnswer", {AtCheck::PushFromOne, AtCheck::AnswerFromFive}, 2, false, false},
        PushedCase{"OnlyPushesLeaveItUnknown",
                   std::vector<AtCheck>(kFreeCheckAsks + 1, AtCheck::PushFromOne), kFreeCheckAsks,
                   false, true},
        PushedCase{
            "AFramePushedByTheNewAddressIsSomebody", {AtCheck::PushFromFive}, 1, false, false}),
    [](const auto& info) { return info.param.name; });

// A query at address 7 would be answered by the very sensor being changed, and the check would
// call its own address occupied. The first request is therefore the write itself.
TEST(ChangeAddressOp, TheSameAddressNeedsNoCheck) {
    FakeLine line;
    ChangeAddress(line, 7, 7, {}, FreeCheck::Ask, [](const ChangeOutcome&) {});
    ASSERT_EQ(line.waiting.size(), 1U);
    EXPECT_EQ(Hex(line.waiting.front().first.frame).substr(0, 8), "07 06 0B");
}

TEST(ReadAddressOp, TheAddressIsByteThree) {
    FakeLine line;
    std::optional<AddressOutcome> got;
    ReadAddress(line, {}, [&](const AddressOutcome& a) { got = a; });
    EXPECT_EQ(Hex(line.waiting.front().first.frame), "FA 25 02 00 00 01 99 FE");
    // Counting from 0, byte 3 is 2A, which is 42.
    line.AnswerBytes(Framed("FA 25 02 2A 00"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->station, 42);
}

TEST(ScanOp, OneRequestAtATimeAndAnExceptionCountsAsAnswered) {
    FakeLine line;
    std::vector<int> answered;
    bool finished = false;
    // The handler gets a result for each station asked, silent ones included, and `Answered` sorts
    // them.
    Scan(line, 3, 6, {std::chrono::milliseconds(50), 0},
         {[&](int station, const transport::Result& r) {
              if (Answered(r)) {
                  answered.push_back(station);
              }
          },
          [&] { finished = true; }});
    for (int station = 3; station <= 6; ++station) {
        // Exactly one request waits at each step: the next station is asked from the handler of
        // the one before.
        ASSERT_EQ(line.waiting.size(), 1U);
        EXPECT_EQ(line.waiting.front().first.frame[0], station);
        EXPECT_EQ(line.waiting.front().first.timeout, std::chrono::milliseconds(50));
        EXPECT_EQ(line.waiting.front().first.retries, 0);
        // Only the outcome matters to a scan, so a Reply without any bytes is enough here.
        // Stations 3 and 5 stay silent, 4 replies and 6 sends an exception.
        line.Fail(station == 4   ? transport::Outcome::Reply
                  : station == 6 ? transport::Outcome::Exception
                                 : transport::Outcome::Timeout);
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(answered, (std::vector<int>{4, 6}));
}

TEST(ScanOp, APortErrorEndsTheScanWhereItHappened) {
    FakeLine line;
    int seen = 0;
    bool finished = false;
    Scan(line, 1, 247, {},
         {[&](int, const transport::Result&) { ++seen; }, [&] { finished = true; }});
    // The silence at station 1 lets the scan go on to 2, where the port fails. That failure is
    // still handed to the result handler, which makes `seen` 2, and `finished` is called even
    // though stations 3 to 247 were never asked.
    line.Fail(transport::Outcome::Timeout);
    line.Fail(transport::Outcome::PortError);
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(line.waiting.empty());
}

}  // namespace
}  // namespace kt7604::commands
