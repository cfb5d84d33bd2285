#pragma once
// The whole tool in this process (Tool from app/tool.h, its real window and serial port) started
// against a simulator, with its message boxes recorded instead of shown and its polls and
// replies timestamped, for the polling and CPU benchmarks. Needs a QApplication.

#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/tool.h"

namespace kt7604::bench {

using Clock = std::chrono::steady_clock;

class PolledTool {
public:
    // Writes comm.set "1,9600" into a directory of its own, maps port 1 to `device` and runs
    // the start-up. ok() tells whether the port opened without a message.
    PolledTool(const std::string& device, std::size_t expectedPolls);

    bool ok() const;
    Tool& tool() { return *tool_; }

    // Types the interval into txtTimerSet and clicks cmdOneM.
    void StartCyclicPolling(int intervalMs);
    // Clicks cmdStopOnce.
    void StopPolling();

    // When each request went out: a tick of Timer2 that advanced lblCounter.
    std::span<const Clock::time_point> polls() const { return {pollTimes_.data(), polls_}; }
    int replies() const { return replies_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Tool> tool_;
    std::vector<Clock::time_point> pollTimes_;
    std::size_t polls_ = 0;
    std::vector<std::string> messages_;
    int replies_ = 0;
};

// CPU time and wall time over a stretch of the event loop, from its construction on.
struct Stretch {
    double cpu;
    Clock::time_point wall = Clock::now();

    Stretch();
    double CpuSeconds() const;
    double WallSeconds() const {
        return std::chrono::duration<double>(Clock::now() - wall).count();
    }
    // CPU time per wall time: the share of one core.
    double Share() const { return CpuSeconds() / WallSeconds(); }
};

// Runs the event loop for `span`.
void RunEventLoopFor(std::chrono::milliseconds span);

// Runs the event loop for `span` with a precise timer that ticks every `interval` and does
// nothing: the floor under any polling at that interval.
void RunEmptyTimerFor(std::chrono::milliseconds interval, std::chrono::milliseconds span);

// Runs the event loop until done() holds or `limit` has passed; returns done().
bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace kt7604::bench
