#pragma once
// The history of one measured quantity for the trend chart, in bounded memory however long
// the tool polls: the newest kRawCapacity points as they came, and everything older folded
// into at most kBucketCapacity buckets (the minimum and maximum of a run of points). When the
// buckets are full, neighbours merge pairwise, so older history keeps its shape at a coarser
// step instead of being dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kt7604::records {

struct SeriesPoint {
    double time = 0;  // seconds since the epoch
    double value = 0;
    friend bool operator==(const SeriesPoint&, const SeriesPoint&) = default;
};

class SeriesBuffer {
public:
    static constexpr std::size_t kRawCapacity = 16384;
    static constexpr std::size_t kBucketCapacity = 16384;

    SeriesBuffer();

    // Points must come in time order; one earlier than the last is taken as at the last's time.
    void Append(double time, double value);

    // What to draw of [from, to] on `columns` pixel columns: in each column the lowest and the
    // highest point in time order (one point where the column holds one), plus the nearest
    // point on either side of the range so lines run to its edges.
    std::vector<SeriesPoint> Plotted(double from, double to, int columns) const;

    std::optional<double> FirstTime() const;
    std::optional<double> LastTime() const;
    std::uint64_t appended() const { return appended_; }
    // Points that come to one bucket now (doubles at each merge).
    std::size_t pointsPerBucket() const { return perBucket_; }

    // The most this buffer holds in memory, whatever it was fed (its own object aside).
    static std::size_t MemoryBound();

private:
    struct Bucket {
        double first = 0;  // time of its first and last point
        double last = 0;
        double low = 0;
        double high = 0;
        double lowTime = 0;  // when the low and the high came
        double highTime = 0;
        std::size_t count = 0;
    };
    // Visits every stored entry in time order as points (a bucket as its low and high).
    template <class Visit>
    void ForEachFrom(double from, Visit&& visit) const;
    // `into` keeps the lower of the two lows and the higher of the two highs, each with its time.
    static void TakeExtremes(Bucket& into, const Bucket& from);
    void Fold(const SeriesPoint& p);
    void MergeBuckets();
    const SeriesPoint& Raw(std::size_t i) const { return raw_[(rawHead_ + i) % kRawCapacity]; }

    std::vector<SeriesPoint> raw_;  // ring, kRawCapacity once full
    std::size_t rawHead_ = 0;       // index of the oldest raw point once full
    std::vector<Bucket> buckets_;
    Bucket open_;  // being filled from points leaving the raw ring
    std::size_t perBucket_ = 4;
    std::uint64_t appended_ = 0;
};

}  // namespace kt7604::records
