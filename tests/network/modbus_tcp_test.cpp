// The Modbus TCP frame: requests built from the sensor's RTU frames, and replies held to
// their request field by field, against hand-written ADUs.

#include "network/modbus_tcp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::network {
namespace {

using testing::Bytes;
using testing::Framed;
using testing::Hex;

struct Built {
    std::string name;
    std::uint16_t transaction;
    std::string rtu;  // without its check code, which Framed adds
    std::string adu;
    friend void PrintTo(const Built& c, std::ostream* os) { *os << c.name; }
};

class RequestAdu : public ::testing::TestWithParam<Built> {};

TEST_P(RequestAdu, CarriesStationAndPduWithoutCheckCode) {
    const Built& c = GetParam();
    EXPECT_EQ(Hex(MbapFromRtu(c.transaction, Framed(c.rtu))), Hex(Bytes(c.adu)));
    // And back: the RTU frame with a check code worked out independently.
    EXPECT_EQ(Hex(RtuFromMbap(Bytes(c.adu))), Hex(Framed(c.rtu)));
}

INSTANTIATE_TEST_SUITE_P(Frames, RequestAdu,
                         ::testing::Values(Built{"ReadMeasurements", 1, "01 03 00 00 00 05",
                                                 "00 01 00 00 00 06 01 03 00 00 00 05"},
                                           Built{"WriteRowAtStation7", 0x1234, "07 06 0A 05 30 39",
                                                 "12 34 00 00 00 06 07 06 0A 05 30 39"},
                                           Built{"AddressRead", 0xFFFF, "FA 25 02 00 00 01",
                                                 "FF FF 00 00 00 06 FA 25 02 00 00 01"},
                                           Built{"ExceptionReply", 0x0100, "01 83 02",
                                                 "01 00 00 00 00 03 01 83 02"}),
                         [](const auto& info) { return info.param.name; });

TEST(MbapFrame, TooShortToCarryAPduGivesNothing) {
    EXPECT_TRUE(MbapFromRtu(1, Bytes("01 03 C9")).empty());
    EXPECT_TRUE(RtuFromMbap(Bytes("00 01 00 00 00 01 01")).empty());
}

TEST(MbapFrame, LengthIsKnownFromTheFirstSixBytes) {
    EXPECT_EQ(MbapAduLength(Bytes("00 01 00 00 00")), std::nullopt);
    EXPECT_EQ(MbapAduLength(Bytes("00 01 00 00 00 0D")), 19U);
    EXPECT_EQ(MbapAduLength(Bytes("00 01 00 00 01 00 01")), 262U);
    EXPECT_EQ(MbapLengthOfRtu(15), 19U);
    EXPECT_EQ(MbapLengthOfRtu(0), 0U);
}

struct Judged {
    std::string name;
    std::string request;
    std::string reply;
    std::size_t rtuReplyLength;
    bool good;
    bool wellFormed;     // an exception reply is well formed without being good
    std::string faults;  // DescribeMbapFaults, exactly
    friend void PrintTo(const Judged& c, std::ostream* os) { *os << c.name; }
};

class ReplyAdu : public ::testing::TestWithParam<Judged> {};

TEST_P(ReplyAdu, IsHeldToItsRequest) {
    const Judged& c = GetParam();
    const MbapReplyCheck check = CheckMbapReply(Bytes(c.request), Bytes(c.reply), c.rtuReplyLength);
    EXPECT_EQ(check.Good(), c.good);
    EXPECT_EQ(check.WellFormed(), c.wellFormed);
    EXPECT_EQ(DescribeMbapFaults(check), c.faults);
}

const std::string kRead = "00 2A 00 00 00 06 01 03 00 00 00 05";
const std::string kReply = "00 2A 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5";
const std::string kWrite = "00 07 00 00 00 06 01 06 0A 05 30 39";

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyAdu,
    ::testing::Values(
        Judged{"GoodRead", kRead, kReply, 15, true, true, ""},
        Judged{"GoodWriteEcho", kWrite, "00 07 00 00 00 06 01 06 0A 05 30 39", 8, true, true, ""},
        Judged{"ExceptionReply", kRead, "00 2A 00 00 00 03 01 83 02", 15, false, true, ""},
        Judged{"GatewayTargetFailed", kRead, "00 2A 00 00 00 03 01 83 0B", 15, false, true, ""},
        Judged{"OtherTransaction", kRead,
               "00 2B 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5", 15, false, false,
               "事务号不符"},
        Judged{"ProtocolNotModbus", kRead,
               "00 2A 00 01 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5", 15, false, false,
               "协议号不为 0"},
        Judged{"LengthFieldTooShort", kRead,
               "00 2A 00 00 00 0C 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5", 15, false, false,
               "长度字段不符"},
        Judged{"OtherUnit", kRead, "00 2A 00 00 00 0D 02 03 0A 01 F4 02 58 00 16 00 2D 03 F5", 15,
               false, false, "站号不符"},
        Judged{"OtherFunction", kRead, "00 2A 00 00 00 0D 01 04 0A 01 F4 02 58 00 16 00 2D 03 F5",
               15, false, false, "功能码不符"},
        Judged{"WrongByteCount", kRead, "00 2A 00 00 00 0D 01 03 0C 01 F4 02 58 00 16 00 2D 03 F5",
               15, false, false, "字节数不符"},
        Judged{"FewerRegistersThanAsked", kRead,
               "00 2A 00 00 00 0B 01 03 08 01 F4 02 58 00 16 00 2D", 15, false, false,
               "字节数不符；长度 17，应为 19"},
        Judged{"CutAfterHeader", kRead, "00 2A 00 00 00 0D 01", 15, false, false,
               "长度字段不符；功能码不符；长度 7，应为 19"},
        Judged{"CutInHeader", kRead, "00 2A 00", 15, false, false,
               "报文头不全；站号不符；功能码不符；长度 3，应为 19"},
        Judged{"TwoFaultsAtOnce", kRead, "00 2B 00 00 00 0D 03 03 0A 01 F4 02 58 00 16 00 2D 03 F5",
               15, false, false, "事务号不符；站号不符"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::network
