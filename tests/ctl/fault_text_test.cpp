// kt7604ctl's words for a link that would not open or was lost, as an operator reads them,
// written from the fault's kind alone.

#include "ctl/fault_text.h"
#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <string>

#include "modbus/reply_check.h"
#include "sensor/registers.h"
#include "serial/open_failure.h"
#include "tests/ctl/speaking.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// Checks the one-line messages an operator sees when a link fails or a request gets no good
// answer. Each table row pairs a failure value with the exact Chinese and English sentence, and
// the parameterised tests pass that value to ctl::LinkFailureText or ctl::FailureText and compare
// whole strings. The Chinese check comes first in each test that covers both languages, because
// constructing SpeakingIn switches what the same call is expected to return. Failures are built by
// hand, so no serial port or socket is opened.
struct TextRow {
    const char* name;
    LinkFailure failure;
    const char* zh;
    const char* en;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextRow; a failing case then prints its name instead of the raw bytes of the struct.
void PrintTo(const TextRow& row, std::ostream* os) {
    *os << row.name;
}

class LinkFailureTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(LinkFailureTextTest, OneLineNamingTheDeviceInEitherLanguage) {
    const TextRow& row = GetParam();
    EXPECT_EQ(ctl::LinkFailureText(row.failure), row.zh);
    const SpeakingIn english(Language::English);
    EXPECT_EQ(ctl::LinkFailureText(row.failure), row.en);
}

// Builds the one kind of failure that carries a waiting time and no system words. The text must
// then give the wait as its reason: 3000 becomes "no connection within 3000 ms", where other
// unreachable rows quote the system.
LinkFailure Waited(const char* link, int ms) {
    return {LinkFault::Unreachable, link, {}, std::chrono::milliseconds(ms)};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkFailureTextTest,
    ::testing::Values(
        TextRow{"Missing",
                {LinkFault::Missing, "/dev/ttyUSB7", "No such file or directory"},
                "无法打开串口 /dev/ttyUSB7：设备不存在",
                "cannot open serial port /dev/ttyUSB7: no such device"},
        TextRow{"Busy",
                {LinkFault::Busy, "/dev/null", "Permission denied"},
                "无法打开串口 /dev/null：串口已被其他程序占用",
                "cannot open serial port /dev/null: held by another program"},
        TextRow{"OtherWithTheSystemsWords",
                {LinkFault::Other, "/dev/null", "Unsupported operation"},
                "无法打开串口 /dev/null：Unsupported operation",
                "cannot open serial port /dev/null: Unsupported operation"},
        TextRow{"OtherWithoutWords",
                {LinkFault::Other, "/dev/null", ""},
                "无法打开串口 /dev/null：打开失败",
                "cannot open serial port /dev/null: failed to open"},
        TextRow{"NotSerial",
                {LinkFault::NotSerial, "/tmp/ttyUSB0", "Unsupported operation"},
                "无法打开串口 /tmp/ttyUSB0：不是串口设备",
                "cannot open serial port /tmp/ttyUSB0: not a serial device"},
        TextRow{"NoDeviceForThePortNumber",
                {LinkFault::Missing, "", "no device for port COM0"},
                "无法打开串口：设备不存在",
                "cannot open the serial port: no such device"},
        TextRow{"RateRefused",
                {LinkFault::Unsupported, "/dev/ttyS0", "7"},
                "串口 /dev/ttyS0 不支持波特率 7",
                "serial port /dev/ttyS0 does not support 7 baud"},
        TextRow{"Lost",
                {LinkFault::Lost, "/dev/pts/4", ""},
                "串口 /dev/pts/4 已断开",
                "serial port /dev/pts/4 went away"},
        TextRow{"HostMissing",
                {LinkFault::Missing, "tcp://gw.invalid:502", "Host not found"},
                "无法连接 tcp://gw.invalid:502：找不到主机（Host not found）",
                "cannot connect to tcp://gw.invalid:502: host not found (Host not found)"},
        TextRow{"Refused",
                {LinkFault::Refused, "tcp://127.0.0.1:1", "Connection refused"},
                "无法连接 tcp://127.0.0.1:1：连接被拒绝（Connection refused）",
                "cannot connect to tcp://127.0.0.1:1: connection refused (Connection refused)"},
        TextRow{"UnreachableWithTheSystemsReason",
                {LinkFault::Unreachable, "tcp://127.0.0.1:502", "No route to host"},
                "无法连接 tcp://127.0.0.1:502：无法到达（No route to host）",
                "cannot connect to tcp://127.0.0.1:502: unreachable (No route to host)"},
        TextRow{"Unanswered", Waited("tcp://127.0.0.1:502", 3000),
                "无法连接 tcp://127.0.0.1:502：无法到达（3000 ms 内未能建立连接）",
                "cannot connect to tcp://127.0.0.1:502: unreachable (no connection within 3000 "
                "ms)"},
        TextRow{"ConnectionLost",
                {LinkFault::Lost, "rtu+tcp://127.0.0.1:4001", "closed"},
                "与 rtu+tcp://127.0.0.1:4001 的连接已断开（closed）",
                "the connection to rtu+tcp://127.0.0.1:4001 was lost (closed)"},
        TextRow{"NetworkOther",
                {LinkFault::Other, "tcp://127.0.0.1:502", "socket error"},
                "无法连接 tcp://127.0.0.1:502（socket error）",
                "cannot connect to tcp://127.0.0.1:502 (socket error)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFailureTextTest, PermissionCarriesTheHint) {
    LinkFailure refused{LinkFault::Permission, "/dev/ttyUSB0", "Permission denied"};
    // Set after construction because the braces above stop before this member. The group must turn
    // up twice in the sentence, once as the group to join and once inside the command.
    refused.permission.joinGroup = "uucp";
    EXPECT_EQ(ctl::LinkFailureText(refused),
              "无法打开串口 /dev/ttyUSB0：没有读写权限；用 `sudo usermod -aG uucp $USER` "
              "把自己加入组 uucp，然后重新登录");
    const SpeakingIn english(Language::English);
    EXPECT_EQ(ctl::LinkFailureText(refused),
              "cannot open serial port /dev/ttyUSB0: no permission to read and write it; add "
              "yourself to the group uucp with `sudo usermod -aG uucp $USER`, then log in again");
}

// A failed request, from its data alone.
struct FailureRow {
    const char* name;
    transport::Result result;
    const char* zh;  // after "站号 1"
    const char* en;  // after "station 1"
};

void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.name;
}

// Common start for the rows below; each lambda then fills in only the fields its outcome needs.
transport::Result Ended(transport::Outcome outcome) {
    transport::Result r;
    r.outcome = outcome;
    r.station = 1;
    return r;
}

// A read request to station 1: function 03, start register 0, five registers, then two check
// bytes. It must stay above kFailures, whose initialiser uses it, since objects at namespace scope
// in one file are initialised in order of definition.
const std::vector<std::uint8_t> kRead = Bytes("01 03 00 00 00 05 85 C9");

// The expected texts are whole lines, including who was asked. Two rows differ: a lost link names
// the port and leaves the station out, and a normal Reply gives an empty string because there is
// nothing to report.
const std::vector<FailureRow> kFailures = {
    {"Timeout",
     [] {
         transport::Result r = Ended(transport::Outcome::Timeout);
         r.attempts = 2;
         return r;
     }(),
     "站号 1 无应答（共发送 2 次）", "station 1: no reply (sent 2 time(s))"},
    {"CutReply",
     [] {
         transport::Result r = Ended(transport::Outcome::BadReply);
         r.reply = Bytes("01 03 0A 01 F4 02 58");
         // The check is computed from the real bytes, not filled in by hand. Five registers are 10
         // data bytes, so a full reply is 3 + 10 + 2 = 15 bytes; only 7 came, and both the check
         // code and the length are reported.
         r.check = CheckReply(kRead, r.reply, 15, sensor::kFrames);
         return r;
     }(),
     "站号 1 应答错误：校验码错误；长度 7，应为 15（收到 01 03 0A 01 F4 02 58）",
     "station 1: bad reply: check code wrong, length 7 of 15 (received 01 03 0A 01 F4 02 58)"},
    {"Exception",
     [] {
         transport::Result r = Ended(transport::Outcome::Exception);
         r.reply = Framed("01 83 02");
         r.exceptionCode = 0x02;
         return r;
     }(),
     "站号 1 异常应答，异常码 02：非法数据地址",
     "station 1: exception reply, code 02: illegal data address"},
    {"LinkLost",
     [] {
         transport::Result r = Ended(transport::Outcome::PortError);
         r.link = {LinkFault::Lost, "/dev/ttyUSB0", {}};
         return r;
     }(),
     "串口 /dev/ttyUSB0 已断开", "serial port /dev/ttyUSB0 went away"},
    {"Reply", Ended(transport::Outcome::Reply), "", ""},
};

class FailureTextTest : public ::testing::TestWithParam<FailureRow> {};

TEST_P(FailureTextTest, OneLineAfterWhoAskedInEitherLanguage) {
    // The caller supplies the station's name already in the spoken language; the function puts it
    // in front as it stands.
    EXPECT_EQ(ctl::FailureText(GetParam().result, "站号 1"), GetParam().zh);
    const SpeakingIn english(Language::English);
    EXPECT_EQ(ctl::FailureText(GetParam().result, "station 1"), GetParam().en);
}

INSTANTIATE_TEST_SUITE_P(Results, FailureTextTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The optional third argument describes the line in use. It goes inside the brackets ahead of the
// send count, which otherwise stands there alone.
TEST(FailureTextOfATimeout, NamesTheLineWhenItIsGiven) {
    transport::Result r = Ended(transport::Outcome::Timeout);
    r.attempts = 2;
    EXPECT_EQ(
        ctl::FailureText(r, "站号 1", "/dev/ttyS0，9600 波特，来自 ~/.config/kt7604/comm.set"),
        "站号 1 无应答（/dev/ttyS0，9600 波特，来自 ~/.config/kt7604/comm.set；共发送 2 次）");
}

}  // namespace
}  // namespace kt7604::testing
