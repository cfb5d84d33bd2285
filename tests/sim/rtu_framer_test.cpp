/*
 * Checks how a byte stream is cut into frames, with time passed in by hand so that no test waits
 * or depends on a real clock. Feed takes bytes with their arrival time and returns the frames that
 * are complete; Deadline says when the pending bytes will count as ended, and Expire hands them
 * over once that moment is reached. A known eight-byte request with a right check code skips the
 * wait, and other bytes need the silence.
 */
#include "sim/rtu_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

using kt7604::testing::Bytes;
using kt7604::testing::Hex;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

constexpr nanoseconds kSilence = microseconds(4010);
// An arbitrary fixed instant; the tests use only offsets from it.
const SteadyClock::time_point t0 = SteadyClock::time_point{} + std::chrono::hours(1);

std::vector<std::string> Hexes(const std::vector<Frame>& frames) {
    std::vector<std::string> out;
    for (const Frame& f : frames) {
        out.push_back(Hex(f));
    }
    return out;
}

// 3.5 characters of 11 bits are 38.5 bits, which at 9600 baud last 4,010,416 ns with the fraction
// cut off. Above 19200 the silence stays at 1750 microseconds, and 19201 pins down that edge.
TEST(InterFrameSilence, IsThreeAndAHalfElevenBitCharactersUpTo19200) {
    EXPECT_EQ(InterFrameSilence(9600), nanoseconds(4'010'416));
    EXPECT_EQ(InterFrameSilence(1200), nanoseconds(32'083'333));
    EXPECT_EQ(InterFrameSilence(19200), nanoseconds(2'005'208));
    EXPECT_EQ(InterFrameSilence(19201), microseconds(1750));
    EXPECT_EQ(InterFrameSilence(115200), microseconds(1750));
}

class Framer : public ::testing::Test {
protected:
    RtuFramer framer{kSilence};
};

TEST_F(Framer, KnownRequestCompletesAtItsEighthByteWithoutWaiting) {
    const Frame request = Bytes("01 03 00 00 00 05 85 C9");
    // Stops one short of the end: the first seven bytes must yield nothing, and the eighth is fed
    // on its own below.
    for (std::size_t i = 0; i + 1 < request.size(); ++i) {
        EXPECT_TRUE(framer.Feed(std::span(&request[i], 1), t0).empty()) << "byte " << i;
        EXPECT_TRUE(framer.Receiving());
    }
    EXPECT_EQ(Hexes(framer.Feed(std::span(&request.back(), 1), t0)),
              std::vector<std::string>{"01 03 00 00 00 05 85 C9"});
    EXPECT_FALSE(framer.Receiving());
    EXPECT_FALSE(framer.Deadline().has_value());
}

TEST_F(Framer, BackToBackRequestsInOneReadAreTwoFrames) {
    const auto frames = framer.Feed(Bytes("FA 25 02 00 00 01 99 FE 01 06 0A 05 4E 20 AE 6B"), t0);
    EXPECT_EQ(Hexes(frames),
              (std::vector<std::string>{"FA 25 02 00 00 01 99 FE", "01 06 0A 05 4E 20 AE 6B"}));
    EXPECT_FALSE(framer.Receiving());
}

TEST_F(Framer, OtherFramesEndOnlyAfterTheSilence) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"unknown function", "01 04 00 00 00 05 30 09"},
        {"known function with a wrong check code", "01 03 00 00 00 05 85 C8"},
        {"short frame", "01 2B 0E 01 B4 70"},
        {"longer than eight bytes", "01 10 00 05 00 01 02 27 10 AA BB"},
    };
    for (const Case& c : cases) {
        // A new framer per case, so that bytes left by a failed case cannot join the next one.
        RtuFramer f{kSilence};
        EXPECT_TRUE(f.Feed(Bytes(c.bytes), t0).empty()) << c.what;
        ASSERT_EQ(f.Deadline(), t0 + kSilence) << c.what;
        // The limit is inclusive: one nanosecond early yields nothing, the deadline itself yields
        // the frame.
        EXPECT_FALSE(f.Expire(t0 + kSilence - nanoseconds(1)).has_value()) << c.what;
        const std::optional<Frame> frame = f.Expire(t0 + kSilence);
        ASSERT_TRUE(frame.has_value()) << c.what;
        EXPECT_EQ(Hex(*frame), c.bytes) << c.what;
        EXPECT_FALSE(f.Receiving()) << c.what;
    }
}

// The second chunk moves the deadline from 4010 to 7010 microseconds after t0, so asking at 4020
// must still give nothing.
TEST_F(Framer, EachByteRestartsTheSilence) {
    framer.Feed(Bytes("01 04"), t0);
    framer.Feed(Bytes("00 00"), t0 + microseconds(3000));
    EXPECT_EQ(framer.Deadline(), t0 + microseconds(3000) + kSilence);
    EXPECT_FALSE(framer.Expire(t0 + kSilence + microseconds(10)).has_value());
}

TEST_F(Framer, BytesAfterASilenceStartANewFrameEvenWhenNobodyExpiredTheOld) {
    framer.Feed(Bytes("01 04 00"), t0);
    // The loop was late: the silence passed before it looked, and a request follows.
    const auto frames = framer.Feed(Bytes("01 03 00 00 00 05 85 C9"), t0 + kSilence * 2);
    // Feed itself closes the old frame when it sees the gap, and returns it ahead of the new
    // request.
    EXPECT_EQ(Hexes(frames), (std::vector<std::string>{"01 04 00", "01 03 00 00 00 05 85 C9"}));
}

TEST_F(Framer, GarbageBeforeARequestWithoutSilenceSpoilsBoth) {
    // As on a real bus: the station sees one frame with a wrong check code.
    EXPECT_TRUE(framer.Feed(Bytes("5A 01 03 00 00 00 05 85 C9"), t0).empty());
    const std::optional<Frame> frame = framer.Expire(t0 + kSilence);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), 9U);
}

TEST_F(Framer, OverlongBurstIsDroppedWholeAndTheNextRequestStillFrames) {
    // Forty bytes over the limit. The framer still counts as receiving until the silence passes;
    // Expire then returns no frame but clears the state, so the next request starts afresh.
    const Frame noise(RtuFramer::kMaxFrame + 40, 0x55);
    EXPECT_TRUE(framer.Feed(noise, t0).empty());
    EXPECT_TRUE(framer.Receiving());
    EXPECT_FALSE(framer.Expire(t0 + kSilence).has_value());
    EXPECT_FALSE(framer.Receiving());
    EXPECT_EQ(Hexes(framer.Feed(Bytes("01 03 00 00 00 05 85 C9"), t0 + kSilence)),
              std::vector<std::string>{"01 03 00 00 00 05 85 C9"});
}

TEST_F(Framer, NothingPendingMeansNoDeadline) {
    EXPECT_FALSE(framer.Deadline().has_value());
    EXPECT_FALSE(framer.Expire(t0).has_value());
    // An empty read must not open a frame, or a deadline would start with no bytes behind it.
    EXPECT_TRUE(framer.Feed({}, t0).empty());
    EXPECT_FALSE(framer.Receiving());
}

}  // namespace
}  // namespace kt7604::sim
