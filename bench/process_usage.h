#pragma once
// What a process costs the machine: CPU time from getrusage and resident memory from /proc.

#include <sys/types.h>

#include <optional>

namespace kt7604::bench {

// User + system CPU time of this process so far, all threads.
double SelfCpuSeconds();

// User + system CPU time of the children reaped so far, and the largest resident set any of
// them reached (KiB).
double ReapedChildrenCpuSeconds();
long ReapedChildrenPeakRssKiB();

// The time a live process has run on a CPU, all its threads, in nanoseconds as the scheduler
// counts it (/proc/PID/task/*/schedstat): far finer than the 10 ms ticks of /proc/PID/stat.
// Nothing when the kernel does not keep the figure.
std::optional<double> RunningSeconds(pid_t pid);

// VmRSS of a process (this one by default) in KiB; nothing when /proc does not show it.
std::optional<long> ResidentKiB(pid_t pid = 0);

}  // namespace kt7604::bench
