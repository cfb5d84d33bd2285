// How long a frame is from its first bytes, against hex frames of every kind the sensor's
// line carries, and every prefix too short to tell.

#include "modbus/frame_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::Framed;
using Status = FrameLength::Status;

struct LengthCase {
    const char* name;
    FrameDirection direction;
    std::string prefix;  // hex
    Status status;
    std::size_t bytes;  // Known: the whole frame; NeedMore: bytes needed to tell
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr FrameDirection kReply = FrameDirection::Reply;
constexpr FrameDirection kRequest = FrameDirection::Request;

class FrameLengthTable : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FrameLengthTable, ToldFromTheFirstBytes) {
    const LengthCase& c = GetParam();
    const FrameLength told = FrameLengthOf(Bytes(c.prefix), c.direction);
    EXPECT_EQ(told.status, c.status);
    if (c.status != Status::Unknown) {
        EXPECT_EQ(told.bytes, c.bytes);
    }
}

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
        LengthCase{"RequestWithTheExceptionBit", kRequest, "01 83", Status::Unknown, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct WholeFrame {
    const char* name;
    FrameDirection direction;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const WholeFrame& f, std::ostream* os) {
    *os << f.name;
}

class WholeFrames : public ::testing::TestWithParam<WholeFrame> {};

// Fed byte by byte, a framer first needs more, then learns the frame's own length, and that
// answer stays the same until the last byte.
TEST_P(WholeFrames, EveryPrefixNeedsMoreOrTellsTheWholeLength) {
    const WholeFrame& f = GetParam();
    bool told = false;
    for (std::size_t n = 0; n <= f.bytes.size(); ++n) {
        const FrameLength length = FrameLengthOf(std::span(f.bytes).first(n), f.direction);
        if (length.status == Status::NeedMore) {
            EXPECT_FALSE(told) << "a longer prefix needs more again at " << n;
            EXPECT_GT(length.bytes, n);
            continue;
        }
        ASSERT_EQ(length.status, Status::Known) << n;
        EXPECT_EQ(length.bytes, f.bytes.size()) << n;
        told = true;
    }
    EXPECT_TRUE(told);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WholeFrames,
    ::testing::Values(
        WholeFrame{"MeasurementReply", kReply, Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5")},
        WholeFrame{"ParameterReply", kReply, Framed("01 03 02 00 05")},
        WholeFrame{"ExceptionReply", kReply, Framed("01 83 02")},
        WholeFrame{"WriteEcho", kReply, Framed("01 06 0A 05 27 10")},
        WholeFrame{"AddressChangeReply", kReply, Framed("01 06 02 05 00")},
        WholeFrame{"AddressReadReply", kReply, Framed("FA 25 02 07 00")},
        WholeFrame{"MeasurementRequest", kRequest, Bytes("01 03 00 00 00 05 85 C9")},
        WholeFrame{"AddressReadRequest", kRequest, Bytes("FA 25 02 00 00 01 99 FE")},
        WholeFrame{"AddressChangeRequest", kRequest, Bytes("01 06 0B 00 00 05 4B ED")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604
