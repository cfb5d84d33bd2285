// The trend series: what it gives the chart to draw, and that a day of 50 ms polling fits in
// its fixed store without losing the shape of the oldest hours.

#include "records/series_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kt7604::records {
namespace {

TEST(SeriesBufferTest, FewPointsComeBackAsTheyWere) {
    SeriesBuffer s;
    const std::vector<SeriesPoint> in = {{10, 500}, {10.05, 501}, {10.1, 499}, {10.15, 505}};
    for (const SeriesPoint& p : in) {
        s.Append(p.time, p.value);
    }
    EXPECT_EQ(s.Plotted(10, 10.15, 800), in);
    EXPECT_EQ(s.FirstTime(), 10);
    EXPECT_EQ(s.LastTime(), 10.15);
}

TEST(SeriesBufferTest, EachColumnKeepsItsLowestAndHighestInTimeOrder) {
    SeriesBuffer s;
    // 1000 points over 100 s into 10 columns of 10 s: a sawtooth whose low and high swap order
    // from one column to the next.
    std::vector<SeriesPoint> in;
    for (int i = 0; i < 1000; ++i) {
        const double v = (i / 100) % 2 == 0 ? i % 100 : 100 - i % 100;
        in.push_back({i * 0.1, v});
        s.Append(i * 0.1, v);
    }
    const std::vector<SeriesPoint> out = s.Plotted(0, 99.95, 10);
    std::vector<SeriesPoint> expected;
    for (int c = 0; c < 10; ++c) {
        const auto first = in.begin() + c * 100;
        const auto last = first + 100;
        const auto low =
            std::min_element(first, last, [](auto& a, auto& b) { return a.value < b.value; });
        const auto high =
            std::max_element(first, last, [](auto& a, auto& b) { return a.value < b.value; });
        if (low->time < high->time) {
            expected.push_back(*low);
            expected.push_back(*high);
        } else {
            expected.push_back(*high);
            expected.push_back(*low);
        }
    }
    EXPECT_EQ(out, expected);
}

TEST(SeriesBufferTest, PointsBesideTheRangeLetTheLineReachItsEdges) {
    SeriesBuffer s;
    for (int i = 0; i < 10; ++i) {
        s.Append(i, i * 10);
    }
    const std::vector<SeriesPoint> out = s.Plotted(3.5, 5.5, 100);
    EXPECT_EQ(out, (std::vector<SeriesPoint>{{3, 30}, {4, 40}, {5, 50}, {6, 60}}));
}

TEST(SeriesBufferTest, ATimeEarlierThanTheLastTakesTheLast) {
    SeriesBuffer s;
    s.Append(100, 1);
    s.Append(99, 2);  // the clock was set back
    EXPECT_EQ(s.Plotted(90, 110, 1000), (std::vector<SeriesPoint>{{100, 1}, {100, 2}}));
}

TEST(SeriesBufferTest, ADayOfFiftyMillisecondPollingStaysInItsBoundAndKeepsItsShape) {
    SeriesBuffer s;
    constexpr int kPoints = 24 * 3600 * 20;  // a day at 50 ms
    // A slow wave with one spike an hour into the day and one dip near its end.
    const auto value = [](int i) {
        if (i == 72'000) {
            return 2000.0;
        }
        if (i == kPoints - 40'000) {
            return -50.0;
        }
        return 500.0 + 20.0 * std::sin(i / 20'000.0);
    };
    for (int i = 0; i < kPoints; ++i) {
        s.Append(i * 0.05, value(i));
    }
    EXPECT_EQ(s.appended(), static_cast<std::uint64_t>(kPoints));
    // Older points are folded into runs that grew from 4 points until the buckets sufficed.
    const std::size_t folded = kPoints - SeriesBuffer::kRawCapacity;
    EXPECT_GE(s.pointsPerBucket() * SeriesBuffer::kBucketCapacity, folded);
    EXPECT_LT(s.pointsPerBucket() * SeriesBuffer::kBucketCapacity / 2, folded);
    EXPECT_LE(SeriesBuffer::MemoryBound(), 1'500'000U);

    const double end = (kPoints - 1) * 0.05;
    const std::vector<SeriesPoint> all = s.Plotted(0, end, 800);
    EXPECT_LE(all.size(), 1600U);
    EXPECT_EQ(all.front().time, 0);
    const auto [low, high] = std::minmax_element(
        all.begin(), all.end(), [](auto& a, auto& b) { return a.value < b.value; });
    EXPECT_EQ(high->value, 2000);
    EXPECT_DOUBLE_EQ(high->time, 72'000 * 0.05);
    EXPECT_EQ(low->value, -50);
    // The last minutes are still there point by point.
    const std::vector<SeriesPoint> recent = s.Plotted(end - 10, end, 1000);
    std::size_t inRange = 0;
    for (int i = kPoints - 300; i < kPoints; ++i) {
        inRange += i * 0.05 >= end - 10 ? 1 : 0;
    }
    EXPECT_EQ(recent.size(), inRange + 1);  // and the one before the range
    EXPECT_DOUBLE_EQ(recent.back().value, value(kPoints - 1));
}

}  // namespace
}  // namespace kt7604::records
