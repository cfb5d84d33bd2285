#include "bridge/reading_queue.h"

#include <algorithm>

namespace kt7604::bridge {

bool ReadingQueue::Push(OutMessage message) {
    bool kept = true;
    if (limit_ > 0 && entries_.size() >= limit_) {
        // The oldest may be in flight: its acknowledgement then finds nothing, which is fine.
        if (inFlight_ > 0) {
            --inFlight_;
        }
        entries_.pop_front();
        ++dropped_;
        kept = false;
    }
    entries_.push_back(Entry{std::move(message)});
    return kept;
}

const OutMessage* ReadingQueue::Front() const {
    if (inFlight_ >= entries_.size() || inFlight_ >= window_) {
        return nullptr;
    }
    return &entries_[inFlight_].message;
}

void ReadingQueue::Handed(int mid) {
    if (inFlight_ < entries_.size()) {
        entries_[inFlight_].mid = mid;
        ++inFlight_;
    }
}

bool ReadingQueue::Acknowledged(int mid) {
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(inFlight_);
    const auto it =
        std::find_if(entries_.begin(), end, [mid](const Entry& e) { return e.mid == mid; });
    if (it == end) {
        return false;
    }
    entries_.erase(it);
    --inFlight_;
    ++delivered_;
    return true;
}

void ReadingQueue::ConnectionLost() {
    for (std::size_t i = 0; i < inFlight_; ++i) {
        entries_[i].mid = -1;
    }
    inFlight_ = 0;
}

}  // namespace kt7604::bridge
