/*
 * Stores a time series in bounded memory and thins it for drawing. Append puts points in a ring;
 * once that is full, the point it displaces goes through Fold into the open bucket, which joins
 * the bucket list when it holds enough points. Buckets, open bucket and ring therefore follow one
 * another in time, and ForEachFrom walks them in that order for Plotted.
 */
#include "records/series_buffer.h"

#include <algorithm>
#include <cmath>

namespace kt7604::records {

SeriesBuffer::SeriesBuffer() {
    raw_.reserve(kRawCapacity);
    buckets_.reserve(kBucketCapacity);
}

std::size_t SeriesBuffer::MemoryBound() {
    return kRawCapacity * sizeof(SeriesPoint) + kBucketCapacity * sizeof(Bucket);
}

void SeriesBuffer::Append(double time, double value) {
    // Times must not go back, as the binary searches in ForEachFrom rely on their order.
    if (const std::optional<double> last = LastTime(); last && time < *last) {
        time = *last;
    }
    ++appended_;
    const SeriesPoint p{time, value};
    if (raw_.size() < kRawCapacity) {
        raw_.push_back(p);
        return;
    }
    // The oldest point has to be folded before the newest takes its slot; the head then moves on,
    // from 16383 back to 0.
    Fold(raw_[rawHead_]);
    raw_[rawHead_] = p;
    rawHead_ = (rawHead_ + 1) % kRawCapacity;
}

void SeriesBuffer::TakeExtremes(Bucket& into, const Bucket& from) {
    if (from.low < into.low) {
        into.low = from.low;
        into.lowTime = from.lowTime;
    }
    if (from.high > into.high) {
        into.high = from.high;
        into.highTime = from.highTime;
    }
}

void SeriesBuffer::Fold(const SeriesPoint& p) {
    const Bucket point{p.time, p.time, p.value, p.value, p.time, p.time, 0};
    if (open_.count == 0) {
        open_ = point;
    }
    open_.last = p.time;
    TakeExtremes(open_, point);
    if (++open_.count < perBucket_) {
        return;
    }
    // Merging 16384 buckets leaves 8192 and, the first time, doubles perBucket_ from 4 to 8. The
    // bucket pushed next was filled to the old size, so counts can differ between buckets.
    if (buckets_.size() == kBucketCapacity) {
        MergeBuckets();
    }
    buckets_.push_back(open_);
    open_ = Bucket{};
}

void SeriesBuffer::MergeBuckets() {
    std::size_t out = 0;
    // Merging in place works because out never passes i, so no unread bucket is overwritten.
    for (std::size_t i = 0; i + 1 < buckets_.size(); i += 2) {
        const Bucket& a = buckets_[i];
        const Bucket& b = buckets_[i + 1];
        Bucket m = a;
        m.last = b.last;
        TakeExtremes(m, b);
        m.count = a.count + b.count;
        buckets_[out++] = m;
    }
    if (buckets_.size() % 2 != 0) {
        buckets_[out++] = buckets_.back();
    }
    buckets_.resize(out);
    perBucket_ *= 2;
}

std::optional<double> SeriesBuffer::FirstTime() const {
    if (!buckets_.empty()) {
        return buckets_.front().first;
    }
    if (open_.count > 0) {
        return open_.first;
    }
    if (!raw_.empty()) {
        return Raw(0).time;
    }
    return std::nullopt;
}

std::optional<double> SeriesBuffer::LastTime() const {
    // Every point enters the ring first and the ring never shrinks, so when it is empty nothing
    // was stored.
    if (!raw_.empty()) {
        return Raw(raw_.size() - 1).time;
    }
    return std::nullopt;
}

template <class Visit>
void SeriesBuffer::ForEachFrom(double from, Visit&& visit) const {
    // One entry before the first that reaches `from`, for the point left of the range.
    const auto bucketAt = std::partition_point(buckets_.begin(), buckets_.end(),
                                               [from](const Bucket& b) { return b.last < from; });
    const auto visitBucket = [&visit](const Bucket& b) {
        const bool lowFirst = b.lowTime <= b.highTime;
        const SeriesPoint a =
            lowFirst ? SeriesPoint{b.lowTime, b.low} : SeriesPoint{b.highTime, b.high};
        const SeriesPoint c =
            lowFirst ? SeriesPoint{b.highTime, b.high} : SeriesPoint{b.lowTime, b.low};
        if (!visit(a)) {
            return false;
        }
        // A bucket whose points all have one value keeps the first point as both low and high, so
        // it is visited once.
        return a == c || visit(c);
    };
    for (auto it = bucketAt == buckets_.begin() ? bucketAt : bucketAt - 1; it != buckets_.end();
         ++it) {
        if (!visitBucket(*it)) {
            return;
        }
    }
    if (open_.count > 0 && !visitBucket(open_)) {
        return;
    }
    // A search by hand, because the ring's time order shows only through Raw, not in the vector
    // itself.
    std::size_t lo = 0;
    std::size_t hi = raw_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (Raw(mid).time < from) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    for (std::size_t i = lo == 0 ? 0 : lo - 1; i < raw_.size(); ++i) {
        if (!visit(Raw(i))) {
            return;
        }
    }
}

std::vector<SeriesPoint> SeriesBuffer::Plotted(double from, double to, int columns) const {
    std::vector<SeriesPoint> out;
    // Negated so that a NaN bound is turned away too.
    if (!(to > from)) {
        return out;
    }
    columns = std::max(columns, 1);
    const double step = (to - from) / columns;
    std::optional<SeriesPoint> before;
    long column = -1;
    SeriesPoint low;
    SeriesPoint high;
    std::size_t inColumn = 0;
    const auto flush = [&] {
        if (inColumn == 0) {
            return;
        }
        if (inColumn == 1 || low == high) {
            out.push_back(low);
        } else if (low.time <= high.time) {
            out.push_back(low);
            out.push_back(high);
        } else {
            out.push_back(high);
            out.push_back(low);
        }
        inColumn = 0;
    };
    ForEachFrom(from, [&](const SeriesPoint& p) {
        // Each earlier point replaces the one before, so only the nearest one left of the range is
        // drawn.
        if (p.time < from) {
            before = p;
            return true;
        }
        if (before) {
            out.push_back(*before);
            before.reset();
        }
        // The pending column goes out first to keep time order; then the walk stops.
        if (p.time > to) {
            flush();
            out.push_back(p);
            return false;
        }
        // A point exactly at `to` would land one column too far: over 0..10 in 5 columns, time 10
        // gives 5 and is held to 4.
        const long c =
            std::min<long>(static_cast<long>(std::floor((p.time - from) / step)), columns - 1);
        if (c != column) {
            flush();
            column = c;
        }
        if (inColumn == 0) {
            low = high = p;
        } else if (p.value < low.value) {
            low = p;
        } else if (p.value > high.value) {
            high = p;
        }
        ++inColumn;
        return true;
    });
    flush();
    // Still set only when no visited point reached `from`.
    if (before) {
        out.push_back(*before);
    }
    return out;
}

}  // namespace kt7604::records
