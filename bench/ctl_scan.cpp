// kt7604ctl scan of 1..247 with one station present (the simulator at address 1), against
// its floor: a scan that waits out each silent address cannot take less than
// 247 x (timeout + the request's wire time). Prints the total, the floor and their ratio.

#include <chrono>
#include <cstdio>

#include "bench/bench_sim.h"
#include "transport/line_timing.h"

int main() {
    using namespace std::chrono;
    kt7604::bench::BenchSim sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "%s\n", sim.error().c_str());
        return 1;
    }
    constexpr milliseconds kTimeout{100};  // scan's own default
    const auto start = steady_clock::now();
    const auto r =
        kt7604::testing::RunCommand({KT7604CTL_PATH, "-p", sim.path(), "scan"}, minutes(2));
    const duration<double> took = steady_clock::now() - start;
    const duration<double> floor =
        247 * (kTimeout + duration<double>(kt7604::transport::WireTime(8, 9600)));
    std::printf(
        "kt7604ctl scan 1..247, one station, timeout %lld ms: %.2f s, floor %.2f s, "
        "ratio %.3f; found: %s",
        static_cast<long long>(kTimeout.count()), took.count(), floor.count(),
        took.count() / floor.count(), r.out.c_str());
    return r.exitCode == 0 ? 0 : 1;
}
