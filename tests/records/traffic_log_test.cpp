// The traffic log: the newest 10 000 entries with sequence numbers, and the verdict of what
// was received, worked out by the feed from the request it answers.

#include "records/traffic_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/records_feed.h"
#include "sensor/registers.h"
#include "tests/support/scripted_port.h"
#include "toolkit/time_stamp.h"

namespace kt7604::records {
namespace {

using testing::Bytes;

// Entries reach a TrafficLog either directly or through a RecordsFeed, which is told of requests
// sent and bytes received and logs both. The tests then walk the log by sequence number and
// compare the kept entries, their verdicts and their printed lines. The order of calls to the feed
// matters, because the same bytes count as a reply or as an unasked upload depending on what came
// before.
TEST(TrafficLogTest, KeepsTheNewestEntriesWithTheirSequenceNumbers) {
    TrafficLog log;
    const std::size_t total = TrafficLog::kCapacity + 2500;
    for (std::size_t i = 0; i < total; ++i) {
        // The byte marks the entry: number 2500 holds 2500 % 251 = 241 while number 0 holds 0, so
        // an index that is off by the dropped entries shows up.
        log.Add(LogEntry{
            {}, LogEntry::Direction::Sent, {static_cast<std::uint8_t>(i % 251)}, {}, false});
    }
    // endSeq is one past the newest entry, and numbers are not reused when old entries drop out:
    // the 2500 oldest are gone, so the first kept is 2500.
    EXPECT_EQ(log.endSeq(), total);
    EXPECT_EQ(log.firstSeq(), 2500U);
    EXPECT_EQ(log.At(2500).bytes[0], 2500 % 251);
    EXPECT_EQ(log.At(total - 1).bytes[0], (total - 1) % 251);
    EXPECT_THROW(log.At(2499), std::out_of_range);
    EXPECT_THROW(log.At(total), std::out_of_range);
}

// One exchange through the feed: the request, then each notification's bytes.
struct VerdictCase {
    const char* name;
    const char* request;                // empty: nothing was asked
    std::vector<const char*> received;  // one notification each
    std::vector<std::string> verdicts;  // of each, in words
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, EachNotificationIsJudgedAgainstWhatItAnswers) {
    const VerdictCase& c = GetParam();
    RecordsFeed feed([] { return sensor::Clock::time_point{}; });
    // An empty string means the feed hears of no request, so whatever arrives has nothing to
    // answer.
    if (*c.request != '\0') {
        const std::vector<std::uint8_t> request = Bytes(c.request);
        feed.RequestSent(request, 0);
    }
    for (const char* bytes : c.received) {
        feed.BytesReceived(Bytes(bytes));
    }
    std::vector<std::string> verdicts;
    // The log also holds the request, so entries are filtered by direction before they are judged.
    for (std::uint64_t seq = feed.log().firstSeq(); seq < feed.log().endSeq(); ++seq) {
        const LogEntry& e = feed.log().At(seq);
        if (e.direction == LogEntry::Direction::Received) {
            verdicts.push_back(Verdict(e));
            // IsError must agree with the wording: just the two normal verdicts, for a reply and
            // for an upload, are not errors.
            EXPECT_EQ(e.IsError(), Verdict(e) != "正常" && Verdict(e) != "正常（主动上传）");
        }
    }
    EXPECT_EQ(verdicts, c.verdicts);
}

// Frames with their check codes worked out apart from the tool (a Python CRC-16/MODBUS).
constexpr char kRead5[] = "01 03 00 00 00 05 85 C9";
// A reply for five registers has 15 bytes: station, function and byte count, then 10 of data and 2
// of check code. That is the length the verdicts below expect.
constexpr char kGood5[] = "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6";

// Each notification is judged alone and never joined to the one before. In SplitInTwo the second
// piece starts with 00 16, which is then taken as station and function, so both mismatch and its
// length is 8 instead of 15. A request is used up by its reply, so a second good frame counts as
// an upload.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, VerdictTest,
    ::testing::Values(
        VerdictCase{"Good", kRead5, {kGood5}, {"正常"}},
        VerdictCase{"BadCheckCode",
                    kRead5,
                    {"01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 FD D6"},
                    {"校验码错误"}},
        VerdictCase{
            "OtherStation", kRead5, {"02 03 0A 01 F4 02 58 00 16 00 2D 03 F5 07 15"}, {"站号不符"}},
        VerdictCase{"Exception",
                    "01 03 00 20 00 05 84 03",
                    {"01 83 02 C0 F1"},
                    {"异常应答 02（非法数据地址）"}},
        VerdictCase{"CutShort", kRead5, {"01 03 0A 01 F4 02 58"}, {"校验码错误；长度 7，应为 15"}},
        VerdictCase{
            "SplitInTwo",
            kRead5,
            {"01 03 0A 01 F4 02 58", "00 16 00 2D 03 F5 02 D6"},
            {"校验码错误；长度 7，应为 15", "校验码错误；站号不符；功能码不符；长度 8，应为 15"}},
        VerdictCase{"PushedAfterTheReply", kRead5, {kGood5, kGood5}, {"正常", "正常（主动上传）"}},
        VerdictCase{"PushedUnasked", "", {kGood5}, {"正常（主动上传）"}},
        VerdictCase{"PushedAfterAWrite",
                    "01 06 0A 06 00 02 EB D2",
                    {"01 06 0A 06 00 02 EB D2", kGood5},
                    {"正常", "正常（主动上传）"}}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST(TrafficLogTest, ALineHoldsTimeDirectionBytesAndVerdict) {
    LogEntry sent{sensor::Clock::time_point{}, LogEntry::Direction::Sent, Bytes(kRead5), {}, false};
    // The expected time comes from the same formatter, so the test does not depend on the
    // machine's time zone.
    const std::string time = toolkit::FormatTimeStamp(sent.time);
    EXPECT_EQ(FormatLogLine(sent), time + "  发送  01 03 00 00 00 05 85 C9");
    // A reply without bytes fails all four checks, and its line shows words in place of the
    // missing bytes.
    LogEntry empty{sensor::Clock::time_point{},
                   LogEntry::Direction::Received,
                   {},
                   CheckReply(Bytes(kRead5), {}, sensor::kFrames),
                   false};
    EXPECT_EQ(FormatLogLine(empty),
              time + "  接收  （无数据）  校验码错误；站号不符；功能码不符；长度 0，应为 15");
}

}  // namespace
}  // namespace kt7604::records
