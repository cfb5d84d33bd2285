// A line over a serial link on real pseudo-terminals: against the simulated sensor with its
// fault switches, and against a far side the test scripts byte by byte.

#include "transport/serial_link.h"
#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/frames.h"
#include "serial/native_serial_device.h"
#include "serial/system_serial_device.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/pty_pair.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_port.h"
#include "tests/transport/line_waits.h"
#include "transport/line.h"

namespace kt7604::transport {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::Framed;
using testing::Hex;
// Built once over the system's serial device, once (KT7604_NATIVE_SERIAL_DEVICE) over the
// device of the Windows build.
#ifdef KT7604_NATIVE_SERIAL_DEVICE
using DeviceUnderTest = NativeSerialDevice;
#else
using DeviceUnderTest = SystemSerialDevice;
#endif

// A limit for a wait that would otherwise hang; the waits end as soon as their condition holds.
constexpr std::chrono::milliseconds kWait{15000};

// Builds the line without opening it, for tests that expect the open to fail or look at its
// outcome. The line owns the link, and the link owns the device.
std::unique_ptr<Line> MakeLine(const std::string& path, ClientDefaults defaults = {}) {
    return std::make_unique<Line>(
        std::make_unique<SerialLink>(std::make_unique<DeviceUnderTest>(), path, 9600), defaults);
}

// For tests that need an open line. ASSERT macros cannot be used in a function that returns a
// value, so a failed open is recorded with ADD_FAILURE and given back as null; callers assert on
// the pointer before using it.
std::unique_ptr<Line> OpenLine(const std::string& path, ClientDefaults defaults = {}) {
    std::unique_ptr<Line> line = MakeLine(path, defaults);
    const std::optional<LinkFailure> outcome = OpenOutcome(*line);
    if (!outcome || outcome->failed()) {
        ADD_FAILURE() << "open of " << path
                      << " failed: " << (outcome ? outcome->message : std::string("no outcome"));
        return nullptr;
    }
    return line;
}

// One run against the simulator: its fault switches, the request, and the result expected. retries
// are the sendings allowed after the first, attempts the sendings expected in all. reasonHas is
// looked at only for a bad reply.
struct SimCase {
    std::string name;
    std::vector<std::string> simOptions;
    Request request;
    int retries;
    Outcome outcome;
    int attempts;
    std::string reasonHas;
    friend void PrintTo(const SimCase& c, std::ostream* os) { *os << c.name; }
};

// Where the fault hits every reply, all retries are used up: 2 retries make 3 attempts, 1 makes 2.
// A reply or an exception ends the request at its first attempt. Parameter row 8 draws the
// exception; rows 0 to 7 are answered in the queue test below.
const std::vector<SimCase> kSimCases = {
    {"Read", {}, commands::MeasurementRequest(1), 0, Outcome::Reply, 1, ""},
    {"DroppedNoRetry",
     {"--drop-every", "1"},
     commands::MeasurementRequest(1),
     0,
     Outcome::Timeout,
     1,
     ""},
    {"DroppedEveryRetry",
     {"--drop-every", "1"},
     commands::MeasurementRequest(1),
     2,
     Outcome::Timeout,
     3,
     ""},
    {"BadCheckCode",
     {"--bad-crc-every", "1"},
     commands::MeasurementRequest(1),
     1,
     Outcome::BadReply,
     2,
     "校验码错误"},
    {"CutReply",
     {"--short-every", "1"},
     commands::MeasurementRequest(1),
     0,
     Outcome::BadReply,
     1,
     "长度 7，应为 15"},
    {"StrayBytes",
     {"--stray-every", "1"},
     commands::MeasurementRequest(1),
     0,
     Outcome::BadReply,
     1,
     ""},
    {"SplitReplyIsWhole",
     {"--split-every", "1", "--split-gap-ms", "10"},
     commands::MeasurementRequest(1),
     0,
     Outcome::Reply,
     1,
     ""},
    {"LateReplyWithinTimeout",
     {"--delay-ms", "100"},
     commands::MeasurementRequest(1),
     0,
     Outcome::Reply,
     1,
     ""},
    {"Exception", {}, commands::ParameterReadRequest(1, 8), 0, Outcome::Exception, 1, ""},
    {"AddressChangeOfSevenBytes",
     {},
     commands::AddressChangeRequest(1, 5),
     0,
     Outcome::Reply,
     1,
     ""},
    {"AddressRead", {"--address", "9"}, commands::AddressReadRequest(), 0, Outcome::Reply, 1, ""},
    {"SilentOtherStation",
     {"--address", "9"},
     commands::MeasurementRequest(1),
     0,
     Outcome::Timeout,
     1,
     ""},
};

class SerialLinkSimTest : public ::testing::TestWithParam<SimCase> {};

TEST_P(SerialLinkSimTest, Outcome) {
    const SimCase& c = GetParam();
    // Declared ahead of the line, so the simulator is still there when the line is destroyed.
    testing::LoggedSim sim(c.simOptions);
    ASSERT_TRUE(sim.ok());
    // 300 ms leaves room for the reply delayed by 100 ms, yet keeps the cases that time out short.
    auto line = OpenLine(sim.path(), {300ms, 0});
    ASSERT_TRUE(line);
    Request request = c.request;
    // Set on a copy, as the case is const. The request's own count takes the place of the line's
    // default of 0.
    request.retries = c.retries;
    const std::optional<Result> r = Exchange(line->client(), request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, c.outcome) << DescribeFaults(r->check, Language::Chinese);
    EXPECT_EQ(r->attempts, c.attempts);
    // The station is the one asked, taken from the request's first byte, so it is known even when
    // nothing came back.
    EXPECT_EQ(r->station, c.request.frame[0]);
    // StrayBytes has an empty reason, which find reports at position 0, so for that case the
    // outcome alone decides.
    if (c.outcome == Outcome::BadReply) {
        EXPECT_NE(DescribeFaults(r->check, Language::Chinese).find(c.reasonHas), std::string::npos)
            << DescribeFaults(r->check, Language::Chinese);
    }
    // Each sending is in the history; with the fault on every reply, each ended alike.
    ASSERT_EQ(r->history.size(), static_cast<std::size_t>(c.attempts));
    for (const Attempt& a : r->history) {
        EXPECT_EQ(a.outcome, c.outcome);
    }
    // The result's reply is what the last attempt received, not bytes gathered over all attempts;
    // after a timeout both are empty.
    EXPECT_EQ(Hex(r->history.back().received), Hex(r->reply));
    // Every attempt went out as the same frame.
    const std::vector<std::string> received = sim.Logged("rx");
    EXPECT_EQ(received, std::vector<std::string>(c.attempts, Hex(c.request.frame)));
    if (c.outcome == Outcome::Reply || c.outcome == Outcome::Exception) {
        // A split reply is logged in its parts.
        std::string sent;
        // The parts are joined with a space so that they read like Hex of the whole frame. The
        // comparison is on the end of the text only.
        for (const std::string& part : sim.Logged("tx")) {
            sent += (sent.empty() ? "" : " ") + part;
        }
        EXPECT_TRUE(sent.ends_with(Hex(r->reply))) << sent;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SerialLinkSimTest, ::testing::ValuesIn(kSimCases),
                         [](const auto& info) { return info.param.name; });

// The simulator drops every second reply. The first exchange is its request 1 and is answered; the
// second exchange goes out as request 2, is dropped and times out, and its one retry is request 3,
// which is answered. So the attempts are 1 and then 2.
TEST(SerialLinkSim, ARetryAfterADroppedReplyGetsTheNextOne) {
    testing::LoggedSim sim({"--drop-every", "2"});
    ASSERT_TRUE(sim.ok());
    auto line = OpenLine(sim.path(), {300ms, 1});
    ASSERT_TRUE(line);
    const auto first = Exchange(line->client(), commands::MeasurementRequest(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->attempts, 1);
    const auto second = Exchange(line->client(), commands::MeasurementRequest(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->outcome, Outcome::Reply);
    EXPECT_EQ(second->attempts, 2);
    ASSERT_EQ(second->history.size(), 2U);
    EXPECT_EQ(second->history[0].outcome, Outcome::Timeout);
    EXPECT_TRUE(second->history[0].received.empty());
    EXPECT_EQ(second->history[1].outcome, Outcome::Reply);
    EXPECT_EQ(Hex(second->history[1].received), Hex(second->reply));
}

TEST(SerialLinkSim, RequestsQueuedAtOnceGoOutInOrderEachAfterItsReply) {
    testing::LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    auto line = OpenLine(sim.path());
    ASSERT_TRUE(line);
    std::vector<int> order;
    for (int row = 0; row < 8; ++row) {
        // row is captured by value because the callbacks run after the loop has ended; order
        // outlives them and is taken by reference.
        line->client().Submit(commands::ParameterReadRequest(1, row), [&, row](const Result& r) {
            EXPECT_EQ(r.outcome, Outcome::Reply);
            order.push_back(row);
        });
    }
    // No result is delivered from inside Submit, so all eight still count here, the one being sent
    // included.
    EXPECT_EQ(line->client().Pending(), 8U);
    ASSERT_TRUE(testing::WaitUntil([&] { return order.size() == 8; }, kWait));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(sim.Logged("rx").size(), 8U);
}

TEST(SerialLinkSim, ALostPortFailsTheRequestAsLost) {
    testing::LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    auto line = OpenLine(sim.path(), {300ms, 0});
    ASSERT_TRUE(line);
    ASSERT_EQ(Exchange(line->client(), commands::MeasurementRequest(1))->outcome, Outcome::Reply);
    sim.Kill();
    // The port notices the hang-up on its next event; at the latest the request fails.
    std::optional<Result> r;
    // The first exchange after the kill may end in another way before the port has noticed, so up
    // to three are tried and the loop stops at the first PortError. Still having none after three
    // is a failure.
    for (int i = 0; i < 3 && (!r || r->outcome != Outcome::PortError); ++i) {
        r = Exchange(line->client(), commands::MeasurementRequest(1));
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, Outcome::PortError);
    EXPECT_EQ(r->link.fault, LinkFault::Lost);
    EXPECT_EQ(r->link.link, sim.path());
}

// A baud rate and whether a link may open at it.
struct RateCase {
    const char* name;
    int baud;
    bool opens;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialLinkRate : public ::testing::TestWithParam<RateCase> {};

// A rate the serial line does not take is refused as unsupported, naming the device and the
// rate, before anything opens; the lowest rate and the usual one open.
TEST_P(SerialLinkRate, OpensOnlyAtALineRate) {
    const RateCase& c = GetParam();
    testing::PtyPair pty;
    // Built by hand because MakeLine fixes the rate at 9600. The empty defaults do not matter, as
    // no request is sent.
    Line line(
        std::make_unique<SerialLink>(std::make_unique<DeviceUnderTest>(), pty.DevicePath(), c.baud),
        {});
    const std::optional<LinkFailure> outcome = OpenOutcome(line);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(line.link().IsOpen(), c.opens);
    // A rate that opens has nothing more to check; the expectations after this block are for
    // refusals only.
    if (c.opens) {
        EXPECT_FALSE(outcome->failed()) << outcome->message;
        return;
    }
    EXPECT_EQ(outcome->fault, LinkFault::Unsupported);
    EXPECT_EQ(outcome->link, pty.DevicePath());
    // The message is the bare number, such as "9601" or "-9600"; the wording around it is left to
    // whoever shows the failure.
    EXPECT_EQ(outcome->message, std::to_string(c.baud));
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialLinkRate,
                         ::testing::Values(RateCase{"Lowest", 110, true},
                                           RateCase{"Usual", 9600, true},
                                           RateCase{"BetweenTwoRates", 9601, false},
                                           RateCase{"Zero", 0, false},
                                           RateCase{"Negative", -9600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLinkOpen, AMissingDeviceIsNamedMissing) {
    auto line = MakeLine("/dev/kt7604-no-such-device");
    const std::optional<LinkFailure> outcome = OpenOutcome(*line);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->fault, LinkFault::Missing);
    EXPECT_EQ(outcome->link, "/dev/kt7604-no-such-device");
    EXPECT_FALSE(line->link().IsOpen());
}

TEST(SerialLinkOpen, ADeviceHeldByAnotherClientIsBusy) {
    testing::PtyPair pty;
    // Must stay in scope to the end of the test: it is what holds the device. The second line
    // comes from MakeLine, since OpenLine would record the expected refusal as a test failure.
    auto first = OpenLine(pty.DevicePath());
    ASSERT_TRUE(first);
    auto second = MakeLine(pty.DevicePath());
    const std::optional<LinkFailure> outcome = OpenOutcome(*second);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->fault, LinkFault::Busy);
}

TEST(SerialLinkOpen, AClosedLinkDropsTheOutcomeOfItsOpen) {
    testing::PtyPair pty;
    auto line = MakeLine(pty.DevicePath());
    bool reported = false;
    line->Open([&](const LinkFailure&) { reported = true; });
    // Closed before the event loop has run, so the outcome of the open is still to be delivered at
    // this point.
    line->link().Close();
    // A fence: a call posted after the open's outcome runs after it.
    bool fence = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { fence = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(testing::WaitUntil([&] { return fence; }, kWait));
    // Checked only after the fence has run, so false means the outcome was dropped and not that it
    // is merely late.
    EXPECT_FALSE(reported);
    EXPECT_FALSE(line->link().IsOpen());
}

TEST(SerialLinkEvents, AFarSideThatGoesAwayIsReportedLostWithoutARequest) {
    testing::PtyPair pty;
    // A bare link with no line or client on it, so the loss can only be noticed by the link itself
    // and not by a request that fails.
    SerialLink link(std::make_unique<DeviceUnderTest>(), pty.DevicePath(), 9600);
    std::optional<LinkFailure> opened;
    link.Open([&](const LinkFailure& outcome) { opened = outcome; });
    ASSERT_TRUE(testing::WaitUntil([&] { return opened.has_value(); }, kWait));
    ASSERT_FALSE(opened->failed());
    std::optional<LinkFailure> lost;
    LinkEvents events;
    events.lost = [&](const LinkFailure& why) {
        // Closed by the time it is said.
        EXPECT_FALSE(link.IsOpen());
        lost = why;
    };
    // Set once the link is open and before the far side closes, so the handler is in place when
    // the loss happens.
    link.SetEvents(events);
    pty.CloseFar();
    ASSERT_TRUE(testing::WaitUntil([&] { return lost.has_value(); }, kWait));
    EXPECT_EQ(lost->fault, LinkFault::Lost);
    EXPECT_EQ(lost->link, pty.DevicePath());
}

// A far side that the test scripts: what a simulator never sends.
class ScriptedLine : public ::testing::Test {
protected:
    // Opens the line with a 200 ms timeout and no retry. If that fails, the assertion here keeps
    // the test body from running on a null line.
    void SetUp() override {
        line_ = OpenLine(pty_.DevicePath(), {200ms, 0});
        ASSERT_TRUE(line_);
    }
    // Submits, answers the request with `reply` once it arrived, and waits for the result.
    std::optional<Result> Answer(const Request& request, const std::vector<std::uint8_t>& reply) {
        // Stays empty if no result comes in time, and callers assert on that first.
        std::optional<Result> got;
        line_->client().Submit(request, [&](const Result& r) { got = r; });
        std::vector<std::uint8_t> came;
        testing::WaitUntil(
            [&] {
                // Reads gather in came, since the request may arrive in pieces. The reply is
                // written only after the full length is there; bytes sent while no request waits
                // would go to the unsolicited handler instead.
                const auto more = pty_.ReadAvailable();
                came.insert(came.end(), more.begin(), more.end());
                return came.size() >= request.frame.size();
            },
            kWait);
        // Not fatal, so a wrong frame is reported and the reply still goes out.
        EXPECT_EQ(Hex(came), Hex(request.frame));
        pty_.Write(reply);
        testing::WaitUntil([&] { return got.has_value(); }, kWait);
        return got;
    }

    // Declared before the line, so the far side outlives it; in the other order, tearing down a
    // test would look like a lost port.
    testing::PtyPair pty_;
    std::unique_ptr<Line> line_;
};

TEST_F(ScriptedLine, AReplyFromAnotherStationIsBad) {
    const auto r =
        Answer(commands::MeasurementRequest(1), Framed("02 03 0A 01 F4 02 58 00 16 00 2D 03 F5"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, Outcome::BadReply);
    // The frame from station 2 has a valid check code, so the station is what makes it bad. The
    // result still names station 1, the one asked.
    EXPECT_FALSE(r->check.stationOk);
    EXPECT_TRUE(r->check.crcOk);
    EXPECT_EQ(r->station, 1);
}

TEST_F(ScriptedLine, BytesNoRequestWaitsForGoToTheUnsolicitedHandler) {
    std::vector<std::uint8_t> pushed;
    // Nothing is submitted in this test. The bytes have the form of a good measurement reply, so
    // it is the absence of a waiting request, not their content, that sends them here.
    line_->client().SetUnsolicited([&](std::span<const std::uint8_t> b, WallClock::time_point) {
        pushed.insert(pushed.end(), b.begin(), b.end());
    });
    const auto frame = Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5");
    pty_.Write(frame);
    // The handler may be called several times with parts of the frame, hence the appending and the
    // wait for the full size.
    ASSERT_TRUE(testing::WaitUntil([&] { return pushed.size() == frame.size(); }, kWait));
    EXPECT_EQ(Hex(pushed), Hex(frame));
}

}  // namespace
}  // namespace kt7604::transport
