// How long a frame is from its first bytes, for plain Modbus and for devices that speak more
// (their tables told by the caller), and every prefix too short to tell.

#include "modbus/frame_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_port.h"
#include "tests/support/test_device.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::kDevice;
using testing::kPlain;
using Status = FrameLength::Status;

struct LengthCase {
    const char* name;
    FrameDirection direction;
    // May be empty. Even then a reply or request answers NeedMore with 2, as station and function
    // must both be there before anything can be told.
    std::string prefix;  // hex
    Status status;
    // NeedMore counts from the start of the frame, not what is still missing: "01 03" as a reply
    // gives 3, although only one more byte is wanted.
    std::size_t bytes;  // Known: the whole frame; NeedMore: bytes needed to tell
    // Rows that leave this out are judged with kDevice's table; the Plain rows name kPlain to show
    // what changes without it.
    const DeviceFrames* device = &kDevice;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr FrameDirection kReply = FrameDirection::Reply;
constexpr FrameDirection kRequest = FrameDirection::Request;

class FrameLengthTable : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FrameLengthTable, ToldFromTheFirstBytes) {
    const LengthCase& c = GetParam();
    const FrameLength told = FrameLengthOf(Bytes(c.prefix), c.direction, *c.device);
    EXPECT_EQ(told.status, c.status);
    // Unknown promises no length, so the 0 in those rows is a filler and is not compared.
    if (c.status != Status::Unknown) {
        EXPECT_EQ(told.bytes, c.bytes);
    }
}

// A counted reply is 3 leading bytes, the count and 2 check bytes: 0A gives 3 + 10 + 2 = 15, and
// FF gives 260. An exception is 5 bytes and is known from its function byte, even for function 25
// under kPlain, but only in a reply: 01 83 as a request is Unknown. A reply to function 06 needs
// its third byte, because under kDevice 02 there means a 7-byte address reply and 0A or 0B an
// 8-byte echo. Requests of function 06 are 8 bytes either way, so two bytes settle them.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, FrameLengthTable,
    ::testing::Values(
        LengthCase{"ReplyEmpty", kReply, "", Status::NeedMore, 2},
        LengthCase{"ReplyStationOnly", kReply, "01", Status::NeedMore, 2},
        LengthCase{"ReadReplyWithoutItsCount", kReply, "01 03", Status::NeedMore, 3},
        LengthCase{"ReadReplyOfFiveRegisters", kReply, "01 03 0A", Status::Known, 15},
        LengthCase{"ReadReplyOfOneRegister", kReply, "01 03 02", Status::Known, 7},
        LengthCase{"ReadReplyOfNoRegister", kReply, "01 03 00", Status::Known, 5},
        LengthCase{"ReadReplyOfTheLargestCount", kReply, "01 03 FF", Status::Known, 260},
        LengthCase{"ReadException", kReply, "01 83", Status::Known, 5},
        LengthCase{"WriteException", kReply, "01 86 02", Status::Known, 5},
        LengthCase{"AddressReadException", kReply, "FA A5", Status::Known, 5},
        LengthCase{"AddressReadReply", kReply, "FA 25 02", Status::Known, 7},
        LengthCase{"AddressReadReplyWithoutItsCount", kReply, "FA 25", Status::NeedMore, 3},
        LengthCase{"ParameterWriteEcho", kReply, "01 06 0A", Status::Known, 8},
        LengthCase{"EchoOfTheAddressRegister", kReply, "01 06 0B", Status::Known, 8},
        LengthCase{"WriteReplyBeforeItsThirdByte", kReply, "01 06", Status::NeedMore, 3},
        LengthCase{"AddressChangeReply", kReply, "01 06 02", Status::Known, 7},
        LengthCase{"ReplyOfFunction4", kReply, "01 04 0A", Status::Unknown, 0},
        LengthCase{"ReplyOfFunction16", kReply, "01 10 00", Status::Unknown, 0},
        LengthCase{"RequestEmpty", kRequest, "", Status::NeedMore, 2},
        LengthCase{"RequestStationOnly", kRequest, "01", Status::NeedMore, 2},
        LengthCase{"ReadRequest", kRequest, "01 03", Status::Known, 8},
        LengthCase{"ParameterWriteRequest", kRequest, "01 06 0A 05", Status::Known, 8},
        LengthCase{"AddressChangeRequest", kRequest, "01 06 0B 00", Status::Known, 8},
        LengthCase{"AddressReadRequest", kRequest, "FA 25", Status::Known, 8},
        LengthCase{"RequestOfFunction4", kRequest, "01 04", Status::Unknown, 0},
        LengthCase{"RequestWithTheExceptionBit", kRequest, "01 83", Status::Unknown, 0},
        LengthCase{"OwnFunctionsRequestAsTold", kRequest, "01 41", Status::Known, 6},
        LengthCase{"OwnFunctionsReplyCounted", kReply, "01 41 04", Status::Known, 9},
        LengthCase{"OwnFunctionsException", kReply, "01 C1", Status::Known, 5},
        LengthCase{"PlainReadReply", kReply, "01 03 0A", Status::Known, 15, &kPlain},
        LengthCase{"PlainReadRequest", kRequest, "01 03", Status::Known, 8, &kPlain},
        LengthCase{"PlainWriteRequest", kRequest, "01 06", Status::Known, 8, &kPlain},
        LengthCase{"PlainWriteReplyIsTheEcho", kReply, "01 06 02", Status::Known, 8, &kPlain},
        LengthCase{"PlainKnowsNoFunction25Request", kRequest, "FA 25", Status::Unknown, 0, &kPlain},
        LengthCase{"PlainKnowsNoFunction25Reply", kReply, "FA 25 02", Status::Unknown, 0, &kPlain},
        LengthCase{"PlainException", kReply, "FA A5", Status::Known, 5, &kPlain}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604
