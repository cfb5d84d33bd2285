// kt7604ctl's own time per exchange in `poll --interval 0`: the benchmark is the station on a
// pseudo-terminal and answers each request the moment it is whole, so all the time from a
// reply written to the next request whole is the tool's: the silence between frames that the
// line's baud rate requires (3.5 characters, 4.01 ms at 9600), plus what the tool spends
// (reading and checking the reply, writing the reading, scheduling and sending the next
// request). A pseudo-terminal carries bytes at once, so no wire time is in it. Prints that
// overhead beyond the silence, p50 / p99 / max.
//
//   ctl_poll_overhead [--exchanges N]   (default 2000, after 50 to warm up)

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/raw_read.h"
#include "bench/stats.h"
#include "modbus/check_code.h"
#include "tests/support/child_process.h"
#include "transport/line_timing.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kWarmUp = 50;
constexpr int kBaud = 9600;

std::vector<std::uint8_t> Reply() {
    std::vector<std::uint8_t> r = {0x01, 0x03, 0x0A, 0x01, 0xF4, 0x02, 0x58,
                                   0x00, 0x16, 0x00, 0x2D, 0x03, 0xF5};
    const std::uint16_t crc = kt7604::Crc16Value(r);
    r.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    r.push_back(static_cast<std::uint8_t>(crc >> 8));
    return r;
}

// Waits for one whole 8-byte request; false after a second without one.
bool ReadRequest(int fd) {
    return kt7604::bench::ReadAtLeast(fd, 8, 1000).has_value();
}

}  // namespace

int main(int argc, char** argv) {
    int exchanges = 2000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--exchanges") == 0) {
            exchanges = std::atoi(argv[i + 1]);
        }
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    termios tio{};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master, TCSANOW, &tio);
    const std::string device = ::ptsname(master);
    const int total = kWarmUp + exchanges + 1;
    kt7604::testing::ChildProcess ctl({KT7604CTL_PATH, "-p", device, "-f", "csv", "poll",
                                       "--interval", "0", "--count", std::to_string(total)});
    const std::vector<std::uint8_t> reply = Reply();
    std::vector<double> overhead;
    const double gap = Micros(kt7604::transport::FrameGap(kBaud)).count();
    Clock::time_point replied{};
    for (int i = 0; i < total; ++i) {
        if (!ReadRequest(master)) {
            std::fprintf(stderr, "no request %d from kt7604ctl\n", i);
            return 1;
        }
        const Clock::time_point requested = Clock::now();
        if (i > kWarmUp) {
            overhead.push_back(Micros(requested - replied).count() - gap);
        }
        if (::write(master, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) {
            std::perror("write");
            return 1;
        }
        replied = Clock::now();
        ctl.CollectAvailable();  // keeps its stdout pipe from filling
    }
    const auto code = ctl.Wait(std::chrono::seconds(10));
    const kt7604::bench::Spread s = kt7604::bench::SpreadOf(overhead);
    std::printf(
        "kt7604ctl poll --interval 0, %zu exchanges at %d baud (silence %.0f us): "
        "time beyond the silence p50 %.0f us, p99 %.0f us, max %.0f us (exit %d)\n",
        overhead.size(), kBaud, gap, s.p50, s.p99, s.max, code.value_or(-1));
    return code == 0 ? 0 : 1;
}
