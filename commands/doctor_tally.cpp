/*
 * Sorts the outcome of each query into one counter of the station asked, and credits frames nobody
 * asked for to the station that sent them. Add keeps a flag per station for whether its last query
 * was answered, and FrameOf reads it to tell a late answer from a second one. Calls must therefore
 * follow the order of events on the line.
 */
#include "commands/doctor_tally.h"

#include <algorithm>

namespace kt7604::commands {

namespace {

std::optional<std::chrono::nanoseconds> Rank(std::vector<std::chrono::nanoseconds> times,
                                             double p) {
    if (times.empty()) {
        return std::nullopt;
    }
    std::sort(times.begin(), times.end());
    const auto n = static_cast<double>(times.size());
    // Adding just under 1 before the cut rounds up, while an exact product stays as it is. For p =
    // 0.5, five times give 3.499999, so the third; four give 2.999999, so the second.
    const auto k = std::max<std::size_t>(1, static_cast<std::size_t>(p * n + 0.999999));
    return times[std::min(k, times.size()) - 1];
}

}  // namespace

std::optional<std::chrono::nanoseconds> StationTally::MedianReplyTime() const {
    return Rank(replyTimes, 0.5);
}

std::optional<std::chrono::nanoseconds> StationTally::WorstReplyTime() const {
    return Rank(replyTimes, 1.0);
}

// Both vectors share one index and keep their size from here on, so a pointer from Find stays
// valid and its distance from the start finds the flag.
DoctorTally::DoctorTally(const std::vector<int>& stations) : lastAnswered_(stations.size()) {
    for (const int s : stations) {
        tallies_.push_back({});
        tallies_.back().station = s;
    }
}

StationTally* DoctorTally::Find(int station) {
    const auto it = std::find_if(tallies_.begin(), tallies_.end(),
                                 [station](const StationTally& t) { return t.station == station; });
    return it == tallies_.end() ? nullptr : &*it;
}

void DoctorTally::FrameOf(int station) {
    StationTally* t = Find(station);
    if (t == nullptr) {
        ++strangers_;
        return;
    }
    // A station whose query went unanswered may answer late; one that answered already has a
    // twin at its address.
    if (lastAnswered_[static_cast<std::size_t>(t - tallies_.data())]) {
        ++t->answeredTwice;
    }
}

void DoctorTally::Add(int station, const transport::Result& r) {
    StationTally* t = Find(station);
    // A port error says nothing about the station, so it is not counted as a poll and leaves the
    // flag alone.
    if (t == nullptr || r.outcome == transport::Outcome::PortError) {
        return;
    }
    ++t->polls;
    const auto index = static_cast<std::size_t>(t - tallies_.data());
    const auto roundTrip = std::chrono::duration_cast<std::chrono::nanoseconds>(r.roundTrip);
    // Cleared first, so a timeout or a bad reply leaves the station free to answer late without
    // being counted twice.
    lastAnswered_[index] = false;
    switch (r.outcome) {
        case transport::Outcome::Reply:
            ++t->answers;
            t->replyTimes.push_back(roundTrip);
            lastAnswered_[index] = true;
            return;
        case transport::Outcome::Exception:
            ++t->exceptions;
            t->replyTimes.push_back(roundTrip);
            lastAnswered_[index] = true;
            return;
        case transport::Outcome::Timeout:
            ++t->timeouts;
            return;
        case transport::Outcome::BadReply:
            break;
        case transport::Outcome::PortError:
            return;
    }
    const ReplyCheck& c = r.check;
    // Length comes before the check code, because a cut-off reply would usually fail that too and
    // be counted as a check-code error.
    if (c.expectedLength != 0 && c.length < c.expectedLength) {
        ++t->cutShort;
    } else if (!c.crcOk) {
        ++t->checkCodeErrors;
    } else if (!c.stationOk && !r.reply.empty()) {
        ++t->wrongStation;
        // The station asked gets wrongStation, the sender gets the rest. If 5 is asked and the
        // frame starts with 3, station 3 is counted as answering twice only if its last query was
        // answered.
        FrameOf(r.reply.front());
    } else {
        ++t->malformed;
    }
}

void DoctorTally::AddUnasked(std::span<const std::uint8_t> frame) {
    if (!frame.empty()) {
        FrameOf(frame.front());
    }
}

}  // namespace kt7604::commands
