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
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

struct TextRow {
    const char* name;
    LinkFault fault;
    const char* device;  // empty: none
    const char* message;
    const char* expected;
};

void PrintTo(const TextRow& row, std::ostream* os) {
    *os << row.name;
}

class LinkFailureTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(LinkFailureTextTest, OneLineNamingTheDevice) {
    const TextRow& row = GetParam();
    EXPECT_EQ(ctl::LinkFailureText({row.fault, row.device, row.message}), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkFailureTextTest,
    ::testing::Values(TextRow{"Missing", LinkFault::Missing, "/dev/ttyUSB7",
                              "No such file or directory", "无法打开串口 /dev/ttyUSB7：设备不存在"},
                      TextRow{"Busy", LinkFault::Busy, "/dev/null", "Permission denied",
                              "无法打开串口 /dev/null：串口已被其他程序占用"},
                      TextRow{"OtherWithTheSystemsWords", LinkFault::Other, "/dev/null",
                              "Unsupported operation",
                              "无法打开串口 /dev/null：Unsupported operation"},
                      TextRow{"OtherWithoutWords", LinkFault::Other, "/dev/null", "",
                              "无法打开串口 /dev/null：打开失败"},
                      TextRow{"NotSerial", LinkFault::NotSerial, "/tmp/ttyUSB0",
                              "Unsupported operation", "无法打开串口 /tmp/ttyUSB0：不是串口设备"},
                      TextRow{"NoDeviceForThePortNumber", LinkFault::Missing, "",
                              "no device for port COM0", "无法打开串口：设备不存在"},
                      TextRow{"RateRefused", LinkFault::Unsupported, "/dev/ttyS0", "7",
                              "串口 /dev/ttyS0 不支持波特率 7"},
                      TextRow{"Lost", LinkFault::Lost, "/dev/pts/4", "", "串口 /dev/pts/4 已断开"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFailureTextTest, PermissionCarriesTheHint) {
    LinkFailure refused{LinkFault::Permission, "/dev/ttyUSB0", "Permission denied"};
    refused.permission.joinGroup = "uucp";
    EXPECT_EQ(ctl::LinkFailureText(refused),
              "无法打开串口 /dev/ttyUSB0：没有读写权限；用 `sudo usermod -aG uucp $USER` "
              "把自己加入组 uucp，然后重新登录");
}

// A connect that went unanswered is told by how long it was waited for; an unreachable host
// the system gave a reason for, by that reason.
TEST(LinkFailureTextTest, AnUnansweredConnectSaysHowLongItWaited) {
    EXPECT_EQ(
        ctl::LinkFailureText(
            {LinkFault::Unreachable, "tcp://127.0.0.1:502", {}, std::chrono::milliseconds(3000)}),
        "无法连接 tcp://127.0.0.1:502：无法到达（3000 ms 内未能建立连接）");
    EXPECT_EQ(ctl::LinkFailureText({LinkFault::Unreachable, "tcp://127.0.0.1:502", "No route"}),
              "无法连接 tcp://127.0.0.1:502：无法到达（No route）");
}

// A failed request, from its data alone.
struct FailureRow {
    const char* name;
    transport::Result result;
    const char* expected;
};

void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.name;
}

transport::Result Ended(transport::Outcome outcome) {
    transport::Result r;
    r.outcome = outcome;
    r.station = 1;
    return r;
}

const std::vector<std::uint8_t> kRead = Bytes("01 03 00 00 00 05 85 C9");

const std::vector<FailureRow> kFailures = {
    {"Timeout",
     [] {
         transport::Result r = Ended(transport::Outcome::Timeout);
         r.attempts = 2;
         return r;
     }(),
     "站号 1 无应答（共发送 2 次）"},
    {"CutReply",
     [] {
         transport::Result r = Ended(transport::Outcome::BadReply);
         r.reply = Bytes("01 03 0A 01 F4 02 58");
         r.check = CheckReply(kRead, r.reply, 15, sensor::kFrames);
         return r;
     }(),
     "站号 1 应答错误：校验码错误；长度 7，应为 15（收到 01 03 0A 01 F4 02 58）"},
    {"Exception",
     [] {
         transport::Result r = Ended(transport::Outcome::Exception);
         r.reply = Framed("01 83 02");
         r.exceptionCode = 0x02;
         return r;
     }(),
     "站号 1 异常应答，异常码 02：非法数据地址"},
    {"LinkLost",
     [] {
         transport::Result r = Ended(transport::Outcome::PortError);
         r.link = {LinkFault::Lost, "/dev/ttyUSB0", {}};
         return r;
     }(),
     "串口 /dev/ttyUSB0 已断开"},
    {"Reply", Ended(transport::Outcome::Reply), ""},
};

class FailureTextTest : public ::testing::TestWithParam<FailureRow> {};

TEST_P(FailureTextTest, OneLineAfterWhoAsked) {
    EXPECT_EQ(ctl::FailureText(GetParam().result, "站号 1"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Results, FailureTextTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailureTextOfATimeout, NamesTheLineWhenItIsGiven) {
    transport::Result r = Ended(transport::Outcome::Timeout);
    r.attempts = 2;
    EXPECT_EQ(
        ctl::FailureText(r, "站号 1", "/dev/ttyS0，9600 波特，来自 ~/.config/kt7604/comm.set"),
        "站号 1 无应答（/dev/ttyS0，9600 波特，来自 ~/.config/kt7604/comm.set；共发送 2 次）");
}

}  // namespace
}  // namespace kt7604::testing
