/*
 * Launches the simulator as a child and takes its first output line as the device path. The
 * constructor blocks for that line.
 */
#include "bench/bench_sim.h"

#include <chrono>

namespace kt7604::bench {

BenchSim::BenchSim(const std::vector<std::string>& options) {
    std::vector<std::string> argv{KT7604_SIM_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    child_ = std::make_unique<testing::ChildProcess>(argv);
    // With no line within ten seconds the path stays empty, which makes ok() false.
    if (const auto line = child_->ReadLine(std::chrono::seconds(10))) {
        path_ = *line;
    }
}

std::string BenchSim::error() const {
    return child_->started() ? "kt7604-sim printed no device path: " + child_->err()
                             : std::string("cannot run " KT7604_SIM_PATH);
}

std::vector<std::string> LineOptions(bool paced) {
    if (!paced) {
        return {};
    }
    return {"--paced", "--baud", "9600"};
}

}  // namespace kt7604::bench
