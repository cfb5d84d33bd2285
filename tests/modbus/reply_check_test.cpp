/*
 * Tests the verdict on a reply held against the request it answers. Each table row goes from hex
 * text through CheckReply with the device's frame table, and then the flags, the exception code,
 * Good() and the Chinese fault text are all compared. The expected length that the verdict rests
 * on is also tested on its own, both with and without the device's additions to plain Modbus.
 */
#include "modbus/reply_check.h"

#include <gtest/gtest.h>

#include <string>

#include "fault_texts/fault_words.h"
#include "tests/support/scripted_port.h"
#include "tests/support/test_device.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::kDevice;
using testing::kPlain;

constexpr char kQuery[] = "01 03 00 00 00 05 85 C9";  // registers 0..4 of station 1

// The four flags are filled by position, in the order crc, station, function, byteCount, so
// swapping two of them in a row compiles without complaint.
struct CheckCase {
    const char* name;
    const char* request;
    const char* reply;
    std::size_t expected;  // expected length as CheckReply works it out
    bool crc, station, function, byteCount;
    int exception;  // -1: none
    bool good;
    const char* faults;
};

class CheckReplyTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckReplyTest, VerdictOfTheTable) {
    const CheckCase& c = GetParam();
    const auto request = Bytes(c.request);
    const ReplyCheck r = CheckReply(request, Bytes(c.reply), kDevice);
    EXPECT_EQ(r.expectedLength, c.expected);
    EXPECT_EQ(r.crcOk, c.crc);
    EXPECT_EQ(r.stationOk, c.station);
    EXPECT_EQ(r.functionOk, c.function);
    EXPECT_EQ(r.byteCountOk, c.byteCount);
    // An exception code is a single byte, so -1 cannot collide with a real one.
    EXPECT_EQ(r.exceptionCode ? int{*r.exceptionCode} : -1, c.exception);
    EXPECT_EQ(r.Good(), c.good);
    EXPECT_EQ(DescribeFaults(r, Language::Chinese), c.faults);
}

// Exception rows have no fault text and are still not good: 83 counts as the answer to function
// 03, and the frame is whole, but the device refused. WrongByteCount still has its 15 bytes, so
// the count 08 is the only fault. CutShort keeps its count 0A and fails on check code and length.
// With no reply at all the byte count stays passed, while check code, station and function fail.
// For function 25 the count must be 2 even when the request ends in 00 03.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckReplyTest,
    ::testing::Values(
        CheckCase{"GoodRead", kQuery, "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6", 15, true,
                  true, true, true, -1, true, ""},
        CheckCase{"BadCrc", kQuery, "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 FD D6", 15, false, true,
                  true, true, -1, false, "校验码错误"},
        CheckCase{"WrongStation", kQuery, "05 03 0A 01 F4 02 58 00 16 00 2D 03 F5 0C 52", 15, true,
                  false, true, true, -1, false, "站号不符"},
        CheckCase{"CutShort", kQuery, "01 03 0A 01 F4 02 58", 15, false, true, true, true, -1,
                  false, "校验码错误；长度 7，应为 15"},
        CheckCase{"WrongFunction", kQuery, "01 04 0A 01 F4 02 58 00 16 00 2D 03 F5 F7 1D", 15, true,
                  true, false, true, -1, false, "功能码不符"},
        CheckCase{"WrongByteCount", kQuery, "01 03 08 01 F4 02 58 00 16 00 2D 03 F5 09 6E", 15,
                  true, true, true, false, -1, false, "字节数不符"},
        CheckCase{"Exception", kQuery, "01 83 02 C0 F1", 5, true, true, true, true, 2, false, ""},
        CheckCase{"ExceptionToAWrite", "01 06 0A 05 27 10 80 2F", "01 86 03 02 61", 5, true, true,
                  true, true, 3, false, ""},
        CheckCase{"WriteEcho", "01 06 0A 05 27 10 80 2F", "01 06 0A 05 27 10 80 2F", 8, true, true,
                  true, true, -1, true, ""},
        CheckCase{"AddressRead", "FA 25 02 00 00 01 99 FE", "FA 25 02 05 00 55 88", 7, true, true,
                  true, true, -1, true, ""},
        CheckCase{"AddressChange", "01 06 0B 00 00 05 4B ED", "01 06 02 05 00 BB D8", 7, true, true,
                  true, true, -1, true, ""},
        CheckCase{"OwnFunctionsByteCountAsTold", "01 25 02 00 00 03 0D B4", "01 25 02 05 00 B0 5C",
                  7, true, true, true, true, -1, true, ""},
        CheckCase{"OwnFunctionsWrongByteCount", "FA 25 02 00 00 01 99 FE",
                  "FA 25 03 05 00 00 49 C3", 7, true, true, true, false, -1, false,
                  "字节数不符；长度 8，应为 7"},
        CheckCase{"Nothing", kQuery, "", 15, false, false, false, true, -1, false,
                  "校验码错误；站号不符；功能码不符；长度 0，应为 15"}),
    [](const auto& info) { return std::string(info.param.name); });

// A read of 0x18 = 24 registers expects 3 + 48 + 2 = 53 bytes. A write to 0B 00 is answered in 7
// bytes under kDevice and in 8 under kPlain, while the neighbour 0B 01 gets the ordinary echo
// under kDevice too. The result is 0 when no length can be told: a function the table does not
// know, or a request cut short.
TEST(ExpectedReplyLengthTest, KnowsPlainModbusAndWhatTheDeviceTableTells) {
    struct Case {
        const char* request;
        const DeviceFrames* device;
        std::size_t expected;
    };
    for (const Case& c : {
             Case{"01 03 00 00 00 18 45 C0", &kDevice, 53},
             Case{"01 03 00 00 00 18 45 C0", &kPlain, 53},
             Case{"01 06 0A 05 27 10 80 2F", &kDevice, 8},
             Case{"01 06 0B 00 00 05 4B ED", &kDevice, 7},
             Case{"01 06 0B 00 00 05 4B ED", &kPlain, 8},
             Case{"01 06 0B 01 00 05 1A 2D", &kDevice, 8},
             Case{"FA 25 02 00 00 01 99 FE", &kDevice, 7},
             Case{"FA 25 02 00 00 01 99 FE", &kPlain, 0},
             Case{"01 04 00 00 00 05 30 09", &kDevice, 0},
             Case{"01 03 00 00", &kDevice, 0},
         }) {
        // These rows have no names, so the trace adds the request to a failure's message.
        SCOPED_TRACE(c.request);
        EXPECT_EQ(ExpectedReplyLength(Bytes(c.request), *c.device), c.expected);
    }
}

TEST(CheckReplyTest, ALengthGivenByTheCallerIsHeldAgainst) {
    // The window awaits 6 bytes of the address change's reply.
    const ReplyCheck r =
        CheckReply(Bytes("01 06 0B 00 00 05 4B ED"), Bytes("01 06 02 05 00 BB D8"), 6, kDevice);
    // The same reply passes in the table above, where the length worked out from the request is 7;
    // here the caller's 6 takes its place.
    EXPECT_FALSE(r.LengthOk());
    EXPECT_EQ(DescribeFaults(r, Language::Chinese), "长度 7，应为 6");
    // A given length of 0 switches the length check off: 4 bytes pass, although this query would
    // call for 15.
    EXPECT_TRUE(CheckReply(Bytes(kQuery), Bytes("01 03 0A 01"), 0, kDevice).LengthOk());
}

}  // namespace
}  // namespace kt7604
