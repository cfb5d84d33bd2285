// The line on the toolkit's event loop, on real pseudo-terminals with a far side the test
// plays: the open's outcome from the loop, a request out and its reply verified, the silence
// kept before the next request, a silent station a timeout after its time, a device held by
// another line busy, and the far side's going a loss that fails the request waiting.

#include "transport/loop_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "modbus/check_code.h"
#include "tests/support/loop_wait.h"
#include "tests/support/pty_pair.h"
#include "transport/line_timing.h"

namespace kt7604::transport {
namespace {

using namespace std::chrono_literals;

// Takes the frame by value, so the check code is appended to a copy that is then returned.
std::vector<std::uint8_t> WithCheckCode(std::vector<std::uint8_t> frame) {
    AppendCheckCode(frame);
    return frame;
}

// Six bytes and a two-byte check code make 8 for the request; the reply carries one register, 3 +
// 2 + 2 = 7 bytes, and that size is what the tests pass as the expected length.
const std::vector<std::uint8_t> kRequest = WithCheckCode({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
const std::vector<std::uint8_t> kReply = WithCheckCode({0x01, 0x03, 0x02, 0x12, 0x34});

// Members are destroyed in reverse order: the line goes first, then the loop it was built on, then
// the pseudo-terminal. Moving line up would leave it alive after its loop.
struct LoopLineFixture : ::testing::Test {
    testing::PtyPair pty;
    toolkit::EventLoop loop;
    std::unique_ptr<LoopLine> line;

    // The line makes progress only while the loop runs, so the tests wait through here instead of
    // sleeping. False means the deadline passed first.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 5000ms) {
        return testing::RunLoopUntil(loop, done, deadline);
    }

    // Gives back an empty optional if no outcome came in time, so callers check that before they
    // look at the failure.
    std::optional<LinkFailure> Open(LoopLine& l) {
        std::optional<LinkFailure> outcome;
        l.Open([&](const LinkFailure& o) { outcome = o; });
        EXPECT_FALSE(outcome) << "the outcome came from inside Open";
        RunUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    // Builds a new, unopened line on the same device path at each call, which is how a second line
    // can compete for the device. The defaults are a 100 ms timeout and no retry, so a silent
    // station ends after one sending. std::get throws if no link could be made.
    std::unique_ptr<LoopLine> Make(ClientDefaults defaults = {100ms, 0}) {
        auto link = LoopLinkForPort(loop, pty.DevicePath(), 9600, 1000ms);
        return std::make_unique<LoopLine>(
            loop, std::move(std::get<std::unique_ptr<ByteLink>>(link)), defaults);
    }

    void SetUp() override {
        line = Make();
        const std::optional<LinkFailure> outcome = Open(*line);
        ASSERT_TRUE(outcome);
        ASSERT_FALSE(outcome->failed()) << outcome->message;
    }
};

TEST_F(LoopLineFixture, ARequestGoesOutAndItsReplyIsVerified) {
    std::optional<Result> result;
    line->client().Submit({kRequest, kReply.size()}, [&](const Result& r) { result = r; });
    EXPECT_FALSE(result) << "the result came from inside Submit";
    std::vector<std::uint8_t> atFar;
    // The request may reach the far side in pieces over several turns of the loop, so bytes are
    // gathered until its full length is there. Replying sooner would answer a request still on its
    // way.
    ASSERT_TRUE(RunUntil([&] {
        for (std::uint8_t b : pty.ReadAvailable()) {
            atFar.push_back(b);
        }
        return atFar.size() >= kRequest.size();
    }));
    EXPECT_EQ(atFar, kRequest);
    ASSERT_TRUE(pty.Write(kReply));
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, Outcome::Reply);
    EXPECT_EQ(result->reply, kReply);
}

TEST_F(LoopLineFixture, TheNextRequestWaitsOutTheSilenceAfterTheReply) {
    std::optional<Result> first;
    std::optional<SteadyClock::time_point> replied;
    line->client().Submit({kRequest, kReply.size()}, [&](const Result& r) { first = r; });
    std::vector<std::uint8_t> atFar;
    ASSERT_TRUE(RunUntil([&] {
        for (std::uint8_t b : pty.ReadAvailable()) {
            atFar.push_back(b);
        }
        return atFar.size() >= kRequest.size();
    }));
    ASSERT_TRUE(pty.Write(kReply));
    // Taken before the loop runs again, so before the line can have read the reply. The silence
    // the line keeps starts no earlier than this, and the measured time cannot fall short of it.
    replied = SteadyClock::now();
    ASSERT_TRUE(RunUntil([&] { return first.has_value(); }));
    line->client().Submit({kRequest, kReply.size()}, [](const Result&) {});
    // Without this the first request's bytes would satisfy the wait below at once. One byte of the
    // second request is enough there, since its start is what is timed.
    atFar.clear();
    ASSERT_TRUE(RunUntil([&] {
        for (std::uint8_t b : pty.ReadAvailable()) {
            atFar.push_back(b);
        }
        return !atFar.empty();
    }));
    EXPECT_GE(SteadyClock::now() - *replied, FrameGap(9600));
}

TEST_F(LoopLineFixture, ASilentStationTimesOutNoSoonerThanItsTime) {
    std::optional<Result> result;
    // Taken before Submit, so the time measured includes the sending. The least expected is the
    // 100 ms timeout plus the time the request takes on the wire at 9600; there is no upper limit,
    // so a slow machine does not fail the test.
    const SteadyClock::time_point sent = SteadyClock::now();
    line->client().Submit({kRequest, kReply.size()}, [&](const Result& r) { result = r; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, Outcome::Timeout);
    EXPECT_GE(SteadyClock::now() - sent, 100ms + WireTime(kRequest.size(), 9600));
}

TEST_F(LoopLineFixture, ADeviceHeldByAnotherLineIsBusy) {
    // The fixture's own line still holds the device open; this one differs in nothing but coming
    // second.
    std::unique_ptr<LoopLine> second = Make();
    const std::optional<LinkFailure> outcome = Open(*second);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->fault, LinkFault::Busy);
    EXPECT_EQ(outcome->link, pty.DevicePath());
}

TEST_F(LoopLineFixture, TheFarSideGoingFailsTheWaitingRequestAsLost) {
    std::optional<Result> result;
    // Waiting far longer than the test does: the end can only come from the loss.
    line->client().Submit({kRequest, kReply.size(), 60s, 0}, [&](const Result& r) { result = r; });
    // The far side closes only after request bytes have arrived, so the loss meets a request that
    // is waiting for its reply, not one still queued.
    ASSERT_TRUE(RunUntil([&] { return !pty.ReadAvailable().empty(); }));
    pty.CloseFar();
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    // PortError and not Timeout: the request ends with the link's own failure, and the link is
    // closed by then.
    EXPECT_EQ(result->outcome, Outcome::PortError);
    EXPECT_EQ(result->link.fault, LinkFault::Lost);
    EXPECT_FALSE(line->link().IsOpen());
}

}  // namespace
}  // namespace kt7604::transport
