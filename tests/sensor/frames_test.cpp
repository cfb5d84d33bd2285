// The sensor's table of frames beyond plain Modbus, as the frame rules take it: every frame of
// the sensor's line, fed byte by byte, tells its whole length, and every request the tools send
// awaits the reply the sensor gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modbus/frame_length.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::Framed;
using Status = FrameLength::Status;

constexpr FrameDirection kReply = FrameDirection::Reply;
constexpr FrameDirection kRequest = FrameDirection::Request;

struct WholeFrame {
    const char* name;
    FrameDirection direction;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const WholeFrame& f, std::ostream* os) {
    *os << f.name;
}

class SensorFrames : public ::testing::TestWithParam<WholeFrame> {};

// Fed byte by byte, a framer first needs more, then learns the frame's own length, and that
// answer stays the same until the last byte.
TEST_P(SensorFrames, EveryPrefixNeedsMoreOrTellsTheWholeLength) {
    const WholeFrame& f = GetParam();
    bool told = false;
    for (std::size_t n = 0; n <= f.bytes.size(); ++n) {
        const FrameLength length =
            FrameLengthOf(std::span(f.bytes).first(n), f.direction, sensor::kFrames);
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
    Frames, SensorFrames,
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

TEST(SensorFramesTest, EachRequestAwaitsTheSensorsReplyAndPassesIt) {
    struct Case {
        const char* request;
        const char* reply;  // without its check code
    };
    for (const Case& c : {
             Case{"01 03 00 00 00 05 85 C9", "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"},
             Case{"01 06 0A 05 27 10 80 2F", "01 06 0A 05 27 10"},
             Case{"FA 25 02 00 00 01 99 FE", "FA 25 02 07 00"},
             Case{"01 06 0B 00 00 05 4B ED", "01 06 02 05 00"},
         }) {
        SCOPED_TRACE(c.request);
        const std::vector<std::uint8_t> reply = Framed(c.reply);
        EXPECT_EQ(ExpectedReplyLength(Bytes(c.request), sensor::kFrames), reply.size());
        EXPECT_TRUE(CheckReply(Bytes(c.request), reply, sensor::kFrames).Good());
    }
}

}  // namespace
}  // namespace kt7604
