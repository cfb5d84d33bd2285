// Reply latency of kt7604-sim on a pseudo-terminal: from the last byte of a request written
// to the first and to the last byte of its reply read, over 1000 requests.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/line_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kRequests = 1000;
constexpr int kWarmUp = 20;
// Read of registers 0..4 at station 1, and the length of its reply.
const std::uint8_t kRequest[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
// Address, function and byte count, five registers of two bytes, and a two-byte CRC: 3 + 10 + 2.
constexpr std::size_t kReplyLength = 15;

struct Sample {
    double first;
    double last;
};

// One exchange; false when the reply did not come whole within a second.
bool Measure(int fd, Sample& sample) {
    if (::write(fd, kRequest, sizeof kRequest) != static_cast<ssize_t>(sizeof kRequest)) {
        return false;
    }
    // Taken after write() returns, so the time spent handing over the request is left out.
    const Clock::time_point sent = Clock::now();
    std::size_t got = 0;
    while (got < kReplyLength) {
        pollfd pfd{fd, POLLIN, 0};
        // Each wait gets its own second, since the timeout starts anew after every chunk.
        if (::poll(&pfd, 1, 1000) <= 0) {
            return false;
        }
        std::uint8_t buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        const Clock::time_point at = Clock::now();
        // The first chunk alone sets first, while each chunk overwrites last; a reply read in one
        // piece gives both the same value.
        if (got == 0) {
            sample.first = Micros(at - sent).count();
        }
        got += static_cast<std::size_t>(n);
        sample.last = Micros(at - sent).count();
    }
    // The loop can also end above 15, when extra bytes came with the reply; that exchange fails.
    return got == kReplyLength;
}

// Nearest rank on a sorted copy. With 1000 values, p 0.99 gives 989.01 + 0.5, cut to index 989.
// The list must not be empty, as size() - 1 would wrap.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void Print(const char* what, const std::vector<double>& values) {
    std::printf("%-22s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", what,
                Percentile(values, 0.50), Percentile(values, 0.99),
                *std::max_element(values.begin(), values.end()));
}

}  // namespace

int main() {
    kt7604::testing::ChildProcess sim({KT7604_SIM_PATH});
    // The simulator's first output line is the device path to open.
    const std::optional<std::string> path = sim.ReadLine(std::chrono::seconds(10));
    if (!path) {
        std::fprintf(stderr, "kt7604-sim did not start: %s\n", sim.err().c_str());
        return 1;
    }
    kt7604::testing::LinePeer line(*path);
    if (!line.ok()) {
        std::fprintf(stderr, "cannot open %s\n", path->c_str());
        return 1;
    }
    std::vector<double> first;
    std::vector<double> last;
    // Runs 1020 exchanges one after another and keeps the last 1000. Any failure ends the program,
    // so the figures never rest on fewer samples.
    for (int i = 0; i < kWarmUp + kRequests; ++i) {
        Sample s{};
        if (!Measure(line.fd(), s)) {
            std::fprintf(stderr, "request %d got no whole reply\n", i);
            return 1;
        }
        if (i >= kWarmUp) {
            first.push_back(s.first);
            last.push_back(s.last);
        }
    }
    std::printf("kt7604-sim reply latency, %d requests of 8 bytes, 15-byte replies, on %s\n",
                kRequests, path->c_str());
    Print("to first reply byte", first);
    Print("to last reply byte", last);
    return 0;
}
