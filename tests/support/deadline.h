#pragma once
// Deadlines for poll()-based waits in test helpers.

#include <chrono>

namespace kt7604::testing {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, rounded up, for poll(); 0 once it has passed.
inline int MillisUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left + 1);
}

}  // namespace kt7604::testing
