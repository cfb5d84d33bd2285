// When the bytes after a request make a whole reply, and what they are worth.

#include "transport/reply_assembler.h"
#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::transport {
namespace {

using testing::Bytes;
using testing::Framed;

// One request, the bytes that came after it and what is expected of them. complete is what Add
// answers once the bytes are in, and is separate from the outcome: a whole reply can be bad, and a
// partial one is still judged. An empty faultHas skips the text check.
struct Case {
    std::string name;
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> received;
    bool complete;
    Outcome outcome;
    std::string faultHas;  // a fault the verdict's check names (in DescribeFaults' words)
    std::uint8_t exceptionCode = 0;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Flips all eight bits of one byte, so the byte is sure to differ. At 13 in the 15-byte read
// reply, that is the first byte of the check code; at 4 in the exception, the last.
std::vector<std::uint8_t> Corrupted(std::vector<std::uint8_t> f, std::size_t at) {
    f[at] ^= 0xFF;
    return f;
}

// Keeps the first n bytes. Cut to 7, the read reply still announces 10 data bytes, so it stays
// incomplete.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> f, std::size_t n) {
    f.resize(n);
    return f;
}

// Asks for five registers, so a proper reply has 3 bytes ahead of the data, 10 of data and 2 of
// check code: 15.
const std::vector<std::uint8_t> kRead = Bytes("01 03 00 00 00 05 85 C9");
const std::vector<std::uint8_t> kReadReply = Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5");

// In the replies to a read the third byte announces the data length and so the end: 0x0C means 3 +
// 12 + 2 = 17 bytes. WrongByteCount brings 15 and is left waiting, LongerReplyTakenWhole brings
// all 17. With 0x02 the end is at 7, though 15 were asked for.
const std::vector<Case> kCases = {
    {"ReadReply", kRead, kReadReply, true, Outcome::Reply, ""},
    {"NothingCame", kRead, {}, false, Outcome::Timeout, ""},
    {"BadCheckCode", kRead, Corrupted(kReadReply, 13), true, Outcome::BadReply, "校验码错误"},
    {"OtherStation", kRead, Framed("02 03 0A 01 F4 02 58 00 16 00 2D 03 F5"), true,
     Outcome::BadReply, "站号不符"},
    {"OtherFunction", kRead, Framed("01 04 0A 01 F4 02 58 00 16 00 2D 03 F5"), true,
     Outcome::BadReply, "功能码不符"},
    // The count claims two bytes more than came: the reply waits for them, then is judged.
    {"WrongByteCount", kRead, Framed("01 03 0C 01 F4 02 58 00 16 00 2D 03 F5"), false,
     Outcome::BadReply, "字节数不符"},
    // A reply of more registers than asked for is taken whole, so nothing of it is left on
    // the line for the next request; one of fewer ends where its count says.
    {"LongerReplyTakenWhole", kRead, Framed("01 03 0C 01 F4 02 58 00 16 00 2D 03 F5 00 01"), true,
     Outcome::BadReply, "长度 17，应为 15"},
    {"ShorterReplyEndsAtItsCount", kRead, Framed("01 03 02 01 F4"), true, Outcome::BadReply,
     "长度 7，应为 15"},
    {"CutReply", kRead, Cut(kReadReply, 7), false, Outcome::BadReply, "长度 7，应为 15"},
    {"StrayBytesFirst", kRead,
     [] {
         // Stray bytes are not skipped in search of a frame: they count as the start of the reply,
         // so the check code does not fit although a good reply follows them.
         std::vector<std::uint8_t> v = Bytes("00 FF 5A");
         v.insert(v.end(), kReadReply.begin(), kReadReply.end());
         return v;
     }(),
     true, Outcome::BadReply, "校验码错误"},
    {"Exception", kRead, Framed("01 83 02"), true, Outcome::Exception, "", 0x02},
    {"ExceptionBadCheckCode", kRead, Corrupted(Framed("01 83 02"), 4), true, Outcome::BadReply,
     "校验码错误"},
    {"WriteEcho", Framed("01 06 0A 05 27 10"), Framed("01 06 0A 05 27 10"), true, Outcome::Reply,
     ""},
    {"AddressChangeReplyOfSeven", Bytes("01 06 0B 00 00 05 4B ED"), Framed("01 06 02 05 00"), true,
     Outcome::Reply, ""},
    {"AddressRead", Bytes("FA 25 02 00 00 01 99 FE"), Framed("FA 25 02 07 00"), true,
     Outcome::Reply, ""},
};

class ReplyAssemblerTest : public ::testing::TestWithParam<Case> {};

// The reply length a request calls for. A read takes 5 bytes plus two per register, 5 + 2 * 5 = 15
// for kRead; only the low byte of the register count is used, enough for the requests in the
// table. The address requests get 7, the write echo 8. The request must have at least six bytes.
std::size_t ReplyLengthOf(const std::vector<std::uint8_t>& request) {
    if (request[1] == 0x03) {
        return 5 + 2 * request[5];
    }
    return request[2] == 0x0B || request[1] == 0x25 ? 7 : 8;
}

TEST_P(ReplyAssemblerTest, WholeAndByteByByteGiveTheSameVerdict) {
    const Case& c = GetParam();
    ReplyAssembler whole(c.request, ReplyLengthOf(c.request));
    EXPECT_EQ(whole.Add(c.received), c.complete);

    ReplyAssembler single(c.request, ReplyLengthOf(c.request));
    bool complete = false;
    // Stops at the first byte that completes the reply, so whatever follows is never offered here,
    // while the assembler above got it all in one call. Both must still come to the same verdict.
    for (std::size_t i = 0; i < c.received.size() && !complete; ++i) {
        complete = single.Add(std::vector<std::uint8_t>{c.received[i]});
    }
    EXPECT_EQ(complete, c.complete);

    // Judge is also asked about replies that never became whole: nothing received is a timeout, a
    // part of a reply a bad one.
    for (const ReplyAssembler* a : {&whole, &single}) {
        const Verdict v = a->Judge();
        EXPECT_EQ(v.outcome, c.outcome);
        EXPECT_EQ(v.exceptionCode, c.exceptionCode);
        if (!c.faultHas.empty()) {
            EXPECT_NE(DescribeFaults(v.check, Language::Chinese).find(c.faultHas),
                      std::string::npos)
                << DescribeFaults(v.check, Language::Chinese);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyAssemblerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Sixteen bytes go in and fifteen are kept. Judge is called twice, so it must not use up what it
// holds.
TEST(ReplyAssembler, BytesBeyondAWholeReplyAreNotKept) {
    ReplyAssembler a(kRead, 15);
    std::vector<std::uint8_t> more = kReadReply;
    more.push_back(0x55);
    EXPECT_TRUE(a.Add(more));
    EXPECT_EQ(a.Judge().outcome, Outcome::Reply);
    EXPECT_EQ(a.Judge().bytes, kReadReply);
}

// After one byte a normal reply is still expected: 15 - 1 = 14. The second byte, 0x83, is the
// function with its high bit set, which marks an exception of 5 bytes, so 5 - 2 = 3 are missing.
TEST(ReplyAssembler, MissingCountsTowardsTheExceptionLengthOnceItShows) {
    ReplyAssembler a(kRead, 15);
    a.Add(Bytes("01"));
    EXPECT_EQ(a.Missing(), 14U);
    a.Add(Bytes("83"));
    EXPECT_EQ(a.Missing(), 3U);
}

}  // namespace
}  // namespace kt7604::transport
