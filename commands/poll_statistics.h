#pragma once
// What `poll` reports when it ends: requests sent and how they ended, late ticks, and the
// round trips of the answered ones.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "transport/line_client.h"

namespace kt7604::commands {

struct RoundTripSummary {
    std::chrono::nanoseconds min{}, median{}, p99{}, max{};
};

class PollStatistics {
public:
    void Add(const transport::Result& r);
    void AddLate(std::uint64_t n) { late_ += n; }

    std::uint64_t sent() const { return sent_; }
    std::uint64_t answered() const { return answered_; }
    std::uint64_t timeouts() const { return timeouts_; }
    std::uint64_t badReplies() const { return bad_; }
    std::uint64_t exceptions() const { return exceptions_; }
    std::uint64_t portErrors() const { return portErrors_; }
    std::uint64_t late() const { return late_; }

    // Of the answered requests (readings and exception replies); nullopt before the first.
    // Percentiles are nearest-rank.
    std::optional<RoundTripSummary> RoundTrips() const;

private:
    std::uint64_t sent_ = 0, answered_ = 0, timeouts_ = 0, bad_ = 0, exceptions_ = 0,
                  portErrors_ = 0, late_ = 0;
    std::vector<std::chrono::nanoseconds> roundTrips_;
};

}  // namespace kt7604::commands
