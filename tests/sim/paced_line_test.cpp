// kt7604-sim --paced from outside, at each rate of the table: no byte of the reply arrives
// before the exchange's wire time has passed since the request was written (a timer armed
// for that moment has fired by then), and the reply then comes whole.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/timerfd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "sim/unique_fd.h"
#include "tests/sim/wire_time_cases.h"
#include "tests/support/child_process.h"
#include "tests/support/line_peer.h"
#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

using kt7604::testing::Bytes;
using kt7604::testing::ChildProcess;
using kt7604::testing::Hex;
using kt7604::testing::LinePeer;

// The deadline for what must come (generous: sanitiser builds under a loaded machine).
constexpr std::chrono::seconds kArrives{10};

// Read registers 0-4 of station 1.
const char* const kRequest = "01 03 00 00 00 05 85 C9";
constexpr std::size_t kReplyBytes = 15;

timespec Monotonic() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec After(timespec from, std::chrono::microseconds span) {
    const long long ns = from.tv_nsec + span.count() * 1000LL;
    from.tv_sec += static_cast<time_t>(ns / 1'000'000'000LL);
    from.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
    return from;
}

class PacedLineTest : public ::testing::TestWithParam<WireTimeCase> {};

TEST_P(PacedLineTest, NoReplyComesBeforeTheWireTime) {
    const WireTimeCase& c = GetParam();
    ChildProcess sim({KT7604_SIM_PATH, "--paced", "--baud", std::to_string(c.baud)});
    ASSERT_TRUE(sim.started());
    const std::optional<std::string> path = sim.ReadLine(kArrives);
    ASSERT_TRUE(path.has_value()) << sim.err();
    LinePeer line(*path, c.baud);
    ASSERT_TRUE(line.ok());
    const UniqueFd deadline(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK));
    ASSERT_TRUE(deadline);

    for (int exchange = 0; exchange < 3; ++exchange) {
        SCOPED_TRACE("exchange " + std::to_string(exchange));
        // Taken before the write: the simulator sees the request no sooner. A microsecond
        // short of the table's time, which its line timing may round away.
        const itimerspec at{{0, 0}, After(Monotonic(), c.exchange - std::chrono::microseconds(1))};
        ASSERT_TRUE(line.Write(Bytes(kRequest)));
        ASSERT_EQ(::timerfd_settime(deadline.get(), TFD_TIMER_ABSTIME, &at, nullptr), 0);

        pollfd reply{line.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&reply, 1, static_cast<int>(kArrives.count() * 1000)), 1) << "no reply";
        std::uint64_t fired = 0;
        EXPECT_EQ(::read(deadline.get(), &fired, sizeof fired), static_cast<ssize_t>(sizeof fired))
            << "a reply came before the wire time of " << c.exchange.count() << " us";
        const std::vector<std::uint8_t> got = line.Read(kReplyBytes, kArrives);
        ASSERT_EQ(got.size(), kReplyBytes) << Hex(got);
        EXPECT_EQ(Hex(std::vector<std::uint8_t>(got.begin(), got.begin() + 3)), "01 03 0A");
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PacedLineTest, ::testing::ValuesIn(kWireTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::sim
