#pragma once
// The rate of a terminal device as the kernel counts it (termios2's numbers, whether the rate
// was set by its speed code or as a number): the judge of what a rate setter put on a line.

#include <optional>

namespace kt7604::testing {

struct KernelLineRate {
    int input = 0;
    int output = 0;
};

std::optional<KernelLineRate> KernelRateOf(int fd);

}  // namespace kt7604::testing
