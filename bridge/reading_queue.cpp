#include "bridge/reading_queue.h"

namespace kt7604::bridge {

bool ReadingQueue::Push(OutMessage message) {
    bool kept = true;
    if (limit_ > 0 && waiting_.size() >= limit_) {
        waiting_.pop_front();
        ++dropped_;
        kept = false;
    }
    waiting_.push_back(std::move(message));
    return kept;
}

const OutMessage* ReadingQueue::Front() const {
    if (waiting_.empty() || inFlight_ >= window_) {
        return nullptr;
    }
    return &waiting_.front();
}

void ReadingQueue::Handed() {
    if (!waiting_.empty()) {
        waiting_.pop_front();
        ++inFlight_;
        ++handed_;
    }
}

void ReadingQueue::Acknowledged() {
    if (inFlight_ > 0) {
        --inFlight_;
    }
}

}  // namespace kt7604::bridge
