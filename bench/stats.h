#pragma once
// Figures over a set of samples: percentiles and the lines the benchmarks print them in.

#include <string_view>
#include <vector>

namespace kt7604::bench {

// The sample at fraction p (0..1) of the sorted values, nearest rank; 0 for no values.
double Percentile(std::vector<double> values, double p);

double Median(const std::vector<double>& values);

struct Spread {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Spread SpreadOf(const std::vector<double>& values);

// "what  p50 ... p99 ... max ..." with the unit after each figure.
void PrintSpread(std::string_view what, const Spread& spread, std::string_view unit);

}  // namespace kt7604::bench
