/*
 * Files each finished exchange under one counter by its outcome, and works out the round-trip
 * summary only when it is asked for.
 */
#include "commands/poll_statistics.h"

#include <algorithm>
#include <cmath>

namespace kt7604::commands {

void PollStatistics::Add(const transport::Result& r) {
    ++sent_;
    switch (r.outcome) {
        case transport::Outcome::Reply:
            ++answered_;
            break;
        case transport::Outcome::Exception:
            ++exceptions_;
            break;
        case transport::Outcome::Timeout:
            ++timeouts_;
            return;
        case transport::Outcome::BadReply:
            ++bad_;
            return;
        case transport::Outcome::PortError:
            ++portErrors_;
            return;
    }
    // Only Reply and Exception get this far; the other outcomes return above, so the time spent
    // waiting for a timeout never skews the percentiles.
    roundTrips_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(r.roundTrip));
}

std::optional<RoundTripSummary> PollStatistics::RoundTrips() const {
    if (roundTrips_.empty()) {
        return std::nullopt;
    }
    std::vector<std::chrono::nanoseconds> sorted = roundTrips_;
    std::sort(sorted.begin(), sorted.end());
    auto rank = [&](double p) {
        const auto n = static_cast<double>(sorted.size());
        // Ranks count from 1, hence the index k - 1: of 10 samples, p = 0.5 takes the 5th smallest
        // and p = 0.99 takes ceil(9.9) = 10, the largest.
        const auto k = static_cast<std::size_t>(std::max(1.0, std::ceil(p * n)));
        return sorted[k - 1];
    };
    return RoundTripSummary{sorted.front(), rank(0.5), rank(0.99), sorted.back()};
}

}  // namespace kt7604::commands
