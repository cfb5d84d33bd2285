// CPU of kt7604ctl poll --interval 1000 against the simulator: the CPU time the process
// spends over a span (default 60 s) once it is polling, from /proc/PID/schedstat (all
// threads, nanoseconds), and its whole CPU time with the start-up once it ended.
//
//   ctl_poll_cpu [--seconds N]

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_sim.h"
#include "bench/process_usage.h"

namespace {

// Nanoseconds on a CPU of every thread of process `pid`.
long long CpuNanos(pid_t pid) {
    long long total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path() / "schedstat");
        long long run = 0;
        in >> run;
        total += run;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[i + 1]);
        }
    }
    kt7604::bench::BenchSim sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "%s\n", sim.error().c_str());
        return 1;
    }
    kt7604::testing::ChildProcess ctl(
        {KT7604CTL_PATH, "-p", sim.path(), "-f", "csv", "poll", "--interval", "1000"});
    // The header, then the first reading: from here on it is polling.
    if (!ctl.ReadLine(std::chrono::seconds(10)) || !ctl.ReadLine(std::chrono::seconds(10))) {
        std::fprintf(stderr, "kt7604ctl did not poll\n");
        return 1;
    }
    const long long before = CpuNanos(ctl.pid());
    const auto start = std::chrono::steady_clock::now();
    int lines = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        if (ctl.ReadLine(std::chrono::seconds(2))) {
            ++lines;
        }
    }
    const long long after = CpuNanos(ctl.pid());
    const double span =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ctl.Signal(SIGINT);
    const auto code = ctl.Wait(std::chrono::seconds(10));
    const double used = static_cast<double>(after - before) / 1e9;
    std::printf(
        "kt7604ctl poll --interval 1000, %.0f s, %d readings: CPU %.1f ms, %.4f %% of a "
        "core (whole run with start-up: %.1f ms CPU; exit %d)\n",
        span, lines, used * 1e3, 100.0 * used / span,
        kt7604::bench::ReapedChildrenCpuSeconds() * 1e3, code.value_or(-1));
    return code == 0 ? 0 : 1;
}
