/*
 * Keeps entries in one deque split by a count: the first inFlight_ are handed over, the rest wait.
 * Front and Handed move that boundary forward, ConnectionLost moves it back to zero, and every
 * removal goes through Leave, which keeps the counts right and reports the sequence number.
 */
#include "bridge/reading_queue.h"

#include <algorithm>

#include "bridge/spool_file.h"

namespace kt7604::bridge {

std::size_t ReadingQueue::BytesOf(const OutMessage& m) {
    return SpoolFile::ReadingBytes(m.topic, m.payload);
}

void ReadingQueue::Leave(std::deque<Entry>::iterator it) {
    // Worked out before the erase, which invalidates the iterator; without the decrement a waiting
    // entry would slip into the in-flight range.
    const bool inFlight = it - entries_.begin() < static_cast<std::ptrdiff_t>(inFlight_);
    if (inFlight) {
        --inFlight_;
    }
    bytes_ -= BytesOf(it->message);
    const std::uint64_t seq = it->message.seq;
    entries_.erase(it);
    if (left_) {
        left_(seq);
    }
}

bool ReadingQueue::Push(OutMessage message) {
    if (message.seq == 0) {
        message.seq = nextSeq_++;
    } else {
        // Messages may arrive already numbered: after 7, the next unnumbered one gets 8.
        // ForEachAfter's binary search relies on rising numbers.
        nextSeq_ = std::max(nextSeq_, message.seq + 1);
    }
    const std::size_t size = BytesOf(message);
    bool kept = true;
    // The oldest may be in flight: its acknowledgement then finds nothing, which is fine.
    while (!entries_.empty() && ((limit_ > 0 && entries_.size() >= limit_) ||
                                 (byteLimit_ > 0 && bytes_ + size > byteLimit_))) {
        // A message larger than byteLimit_ by itself empties the queue and is still added.
        Leave(entries_.begin());
        ++dropped_;
        kept = false;
    }
    bytes_ += size;
    entries_.push_back(Entry{std::move(message)});
    return kept;
}

const OutMessage* ReadingQueue::Front() const {
    if (inFlight_ >= entries_.size() || inFlight_ >= (probing_ ? 1 : window_)) {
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

void ReadingQueue::Refused() {
    if (inFlight_ < entries_.size()) {
        Leave(entries_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
        ++refused_;
    }
}

bool ReadingQueue::Acknowledged(int mid) {
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(inFlight_);
    const auto it =
        std::find_if(entries_.begin(), end, [mid](const Entry& e) { return e.mid == mid; });
    if (it == end) {
        return false;
    }
    Leave(it);
    ++delivered_;
    ackedOnConnection_ = true;
    probing_ = false;
    strikes_ = 0;
    return true;
}

std::optional<OutMessage> ReadingQueue::ConnectionLost() {
    const bool unanswered = inFlight_ > 0 && !ackedOnConnection_;
    for (std::size_t i = 0; i < inFlight_; ++i) {
        entries_[i].mid = -1;
    }
    inFlight_ = 0;
    if (!unanswered) {
        return std::nullopt;
    }
    if (!probing_) {
        probing_ = true;
        strikes_ = 0;
        return std::nullopt;
    }
    // Strikes count against one reading only, so they restart if the front has changed, for
    // instance dropped by the bound.
    if (entries_.front().message.seq != probeSeq_) {
        probeSeq_ = entries_.front().message.seq;
        strikes_ = 0;
    }
    // Counting the loss that began the probing, a reading leaves at the third unanswered loss at
    // the earliest.
    if (++strikes_ < 2) {
        return std::nullopt;
    }
    OutMessage refused = entries_.front().message;
    Leave(entries_.begin());
    ++refused_;
    probing_ = false;
    strikes_ = 0;
    return refused;
}

}  // namespace kt7604::bridge
