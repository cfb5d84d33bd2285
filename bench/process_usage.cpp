/*
 * Asks getrusage for CPU times and peak memory, and parses /proc for live processes. The figures
 * for children cover only those already waited for, so read them after the wait.
 */
#include "bench/process_usage.h"

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kt7604::bench {
namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

rusage Usage(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage;
}

}  // namespace

double SelfCpuSeconds() {
    const rusage u = Usage(RUSAGE_SELF);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

double ReapedChildrenCpuSeconds() {
    const rusage u = Usage(RUSAGE_CHILDREN);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// A high-water mark over all reaped children, not a sum: it never falls between calls.
long ReapedChildrenPeakRssKiB() {
    return Usage(RUSAGE_CHILDREN).ru_maxrss;
}

std::optional<double> RunningSeconds(pid_t pid) {
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        // The first number in schedstat is the run time; threads at 1500000000 and 500000000 add
        // up to 2.0 s. One that ended since the listing is skipped.
        if (in >> ns) {
            total += static_cast<double>(ns) / 1e9;
            any = true;
        }
    }
    if (ec || !any) {
        return std::nullopt;
    }
    return total;
}

std::optional<long> ResidentKiB(pid_t pid) {
    const std::string file =
        pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status";
    std::ifstream in(file);
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            if (in >> kib) {
                return kib;
            }
            return std::nullopt;
        }
        // Drops the rest of the line, so the next word read is a key again.
        in.ignore(4096, '\n');
    }
    return std::nullopt;
}

}  // namespace kt7604::bench
