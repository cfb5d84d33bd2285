// kt7604ctl's own time per exchange in `poll --interval 0`: the benchmark is the station on a
// pseudo-terminal and answers each request the moment it is whole, so all the time from a
// reply written to the next request whole is the tool's: the silence between frames that the
// line's baud rate requires (3.5 characters, 4.01 ms at 9600), plus what the tool spends
// (reading and checking the reply, writing the reading, scheduling and sending the next
// request). A pseudo-terminal carries bytes at once, so no wire time is in it. Prints that
// overhead beyond the silence, p50 / p99 / max.
//
// With --tcp the benchmark is a Modbus TCP gateway on 127.0.0.1 instead, kt7604ctl reaches it
// as tcp://127.0.0.1:PORT, and each ADU is answered under its transaction id the moment it is
// whole: over Modbus TCP no silence is kept, so all of the time is the tool's and loopback's.
//
//   ctl_poll_overhead [--exchanges N] [--tcp]   (default 2000, after 50 to warm up)

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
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

// Reads exactly `count` bytes, each wait at most a second; false when they do not come.
bool ReadExactly(int fd, std::uint8_t* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, into + got, count - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The station's side for one run: a pseudo-terminal, or a connection accepted as a gateway.
struct FarEnd {
    int fd = -1;
    std::string port;  // kt7604ctl's --port
    int listener = -1;
};

bool OpenPty(FarEnd& end) {
    end.fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (end.fd < 0 || ::grantpt(end.fd) != 0 || ::unlockpt(end.fd) != 0) {
        std::perror("posix_openpt");
        return false;
    }
    termios tio{};
    ::tcgetattr(end.fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(end.fd, TCSANOW, &tio);
    end.port = ::ptsname(end.fd);
    return true;
}

bool Listen(FarEnd& end) {
    end.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(end.listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(end.listener, 1) != 0 ||
        ::getsockname(end.listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("listen");
        return false;
    }
    end.port = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    return true;
}

bool Accept(FarEnd& end) {
    pollfd p{end.listener, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) {
        return false;
    }
    end.fd = ::accept4(end.listener, nullptr, nullptr, SOCK_CLOEXEC);
    const int yes = 1;
    ::setsockopt(end.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return end.fd >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    int exchanges = 2000;
    bool tcp = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exchanges") == 0 && i + 1 < argc) {
            exchanges = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--tcp") == 0) {
            tcp = true;
        }
    }
    FarEnd end;
    if (!(tcp ? Listen(end) : OpenPty(end))) {
        return 1;
    }
    const int total = kWarmUp + exchanges + 1;
    kt7604::testing::ChildProcess ctl({KT7604CTL_PATH, "-p", end.port, "-f", "csv", "poll",
                                       "--interval", "0", "--count", std::to_string(total)});
    if (tcp && !Accept(end)) {
        std::fprintf(stderr, "kt7604ctl did not connect\n");
        return 1;
    }
    const std::vector<std::uint8_t> rtuReply = Reply();
    // The same reply as an ADU: header (transaction id filled in per request), unit and PDU.
    std::vector<std::uint8_t> adu = {0, 0, 0, 0, 0, static_cast<std::uint8_t>(rtuReply.size() - 2)};
    adu.insert(adu.end(), rtuReply.begin(), rtuReply.end() - 2);
    std::vector<double> overhead;
    const double gap = tcp ? 0.0 : Micros(kt7604::transport::FrameGap(kBaud)).count();
    Clock::time_point replied{};
    for (int i = 0; i < total; ++i) {
        std::uint8_t request[12];
        if (!(tcp ? ReadExactly(end.fd, request, sizeof request) : ReadRequest(end.fd))) {
            std::fprintf(stderr, "no request %d from kt7604ctl\n", i);
            return 1;
        }
        const Clock::time_point requested = Clock::now();
        if (i > kWarmUp) {
            overhead.push_back(Micros(requested - replied).count() - gap);
        }
        adu[0] = request[0];
        adu[1] = request[1];
        const std::vector<std::uint8_t>& reply = tcp ? adu : rtuReply;
        if (::write(end.fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) {
            std::perror("write");
            return 1;
        }
        replied = Clock::now();
        ctl.CollectAvailable();  // keeps its stdout pipe from filling
    }
    const auto code = ctl.Wait(std::chrono::seconds(10));
    const kt7604::bench::Spread s = kt7604::bench::SpreadOf(overhead);
    std::printf(
        "kt7604ctl poll --interval 0 on %s, %zu exchanges at %d baud (silence %.0f us): "
        "time beyond the silence p50 %.0f us, p99 %.0f us, max %.0f us (exit %d)\n",
        tcp ? "Modbus TCP over loopback" : "a pseudo-terminal", overhead.size(), kBaud, gap, s.p50,
        s.p99, s.max, code.value_or(-1));
    return code == 0 ? 0 : 1;
}
