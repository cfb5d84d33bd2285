#pragma once
// A kt7604-sim started for one benchmark run: the child and the device path it serves.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kt7604::bench {

class BenchSim {
public:
    // Starts the simulator with `options`; ok() tells whether it printed its device path.
    explicit BenchSim(const std::vector<std::string>& options = {});

    bool ok() const { return !path_.empty(); }
    // The tool's side of the pseudo-terminal, /dev/pts/N.
    const std::string& path() const { return path_; }
    testing::ChildProcess& child() { return *child_; }
    // Why it did not start.
    std::string error() const;

private:
    std::unique_ptr<testing::ChildProcess> child_;
    std::string path_;
};

// The simulator's options for a line paced as a real one at 9600 baud (each reply after the
// exchange's wire time, kt7604-sim --paced), or none for the instant pseudo-terminal.
std::vector<std::string> LineOptions(bool paced);

}  // namespace kt7604::bench
