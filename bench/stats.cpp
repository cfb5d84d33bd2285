/*
 * Sorts a copy of the samples to pick percentiles from it, and prints the figures as one aligned
 * line of a benchmark's report.
 */
#include "bench/stats.h"

#include <algorithm>
#include <cstdio>

namespace kt7604::bench {

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cast rounds to the nearest index. Ten values at p 0.5 give 4.5 + 0.5 =
    // 5, the upper of the middle two, not their average; at p 0.99 they give 9, the largest.
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

double Median(const std::vector<double>& values) {
    return Percentile(values, 0.5);
}

Spread SpreadOf(const std::vector<double>& values) {
    Spread s;
    s.p50 = Percentile(values, 0.50);
    s.p99 = Percentile(values, 0.99);
    s.max = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    return s;
}

void PrintSpread(std::string_view what, const Spread& spread, std::string_view unit) {
    // "%.*s" takes its length as an int, and a string_view need not end in a NUL.
    const int u = static_cast<int>(unit.size());
    std::printf("  %-34.*s p50 %9.1f %.*s   p99 %9.1f %.*s   max %9.1f %.*s\n",
                static_cast<int>(what.size()), what.data(), spread.p50, u, unit.data(), spread.p99,
                u, unit.data(), spread.max, u, unit.data());
}

}  // namespace kt7604::bench
