/*
 * Reduces each poll's outcome to one health record and says whether the record changed, so that a
 * caller can publish on change alone. HealthTracker::Polled names a failure through FaultKind,
 * damps the reply time through ReplyTimeMoved, and compares the result with a copy taken
 * beforehand; HealthPayload turns the record into JSON.
 */
#include "bridge/station_health.h"

#include <chrono>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace kt7604::bridge {

std::string_view FaultKind(const transport::Result& result) {
    switch (result.outcome) {
        case transport::Outcome::Reply:
            return kFaultKinds[0];
        case transport::Outcome::Timeout:
            return kFaultKinds[1];
        case transport::Outcome::Exception:
            return kFaultKinds[6];
        case transport::Outcome::PortError:
            return kFaultKinds[8];
        case transport::Outcome::BadReply:
            break;
    }
    const ReplyCheck& c = result.check;
    // The order matters: after a failed check code the other fields may be garbage, so "wrong
    // station" is told only of a reply whose code and length held.
    if (!c.crcOk) {
        return kFaultKinds[2];
    }
    if (!c.LengthOk() || !c.byteCountOk || !c.HeaderOk()) {
        return kFaultKinds[3];
    }
    if (!c.stationOk) {
        return kFaultKinds[4];
    }
    if (!c.functionOk) {
        return kFaultKinds[5];
    }
    return kFaultKinds[7];
}

std::string HealthPayload(const StationHealth& health) {
    nlohmann::ordered_json j;
    j["state"] = kStationStates[static_cast<std::size_t>(health.state)];
    j["failed_polls"] = health.failedPolls;
    j["last_fault"] = health.lastFault;
    j["reply_ms"] = health.replyMs ? nlohmann::ordered_json(*health.replyMs) : nullptr;
    return j.dump();
}

bool ReplyTimeMoved(std::optional<long long> published, long long now) {
    if (!published) {
        return true;
    }
    const long long moved = std::llabs(now - *published);
    // With 31 published, 37 is no news (6 * 5 = 30) but 38 is (35); with 10 published, 14 exceeds
    // the fifth yet stays inside the band.
    return moved >= kReplyTimeBand && moved * 5 > *published;
}

bool HealthTracker::Polled(const transport::Result& result, bool good) {
    const StationHealth before = health_;
    if (good) {
        health_.state = StationState::Online;
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(result.roundTrip).count();
        if (ReplyTimeMoved(health_.replyMs, ms)) {
            health_.replyMs = ms;
        }
    } else {
        // The count makes each failed poll news, even when state and fault stay the same. A good
        // poll leaves the last fault standing.
        ++health_.failedPolls;
        health_.lastFault = result.ok() ? kFaultKinds[7] : FaultKind(result);
        health_.state = result.outcome == transport::Outcome::Timeout ||
                                result.outcome == transport::Outcome::PortError
                            ? StationState::NoAnswer
                            : StationState::BadReplies;
    }
    return !(health_ == before);
}

bool HealthTracker::LineDown() {
    const StationHealth before = health_;
    health_.state = StationState::NoAnswer;
    health_.lastFault = kFaultKinds[8];
    return !(health_ == before);
}

}  // namespace kt7604::bridge
