#pragma once
// A station's health as the bridge publishes it: whether it answers, how many polls failed,
// the kind of the last fault and how long a reply takes. Only a change is news: the tracker
// says when what would be published differs from what was, and the reply time counts as
// changed only when it moves beyond a dead band, so a healthy station's jitter sends nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "transport/line_client.h"

namespace kt7604::bridge {

enum class StationState { NoAnswer, Online, BadReplies };

// The words of each state, in the enum's order: Home Assistant's options for it.
inline constexpr std::array<std::string_view, 3> kStationStates = {"no answer", "online",
                                                                   "bad replies"};

// The kinds a fault is told by, "none" before the first: Home Assistant's options for it.
inline constexpr std::array<std::string_view, 9> kFaultKinds = {
    "none",           "no reply",  "check code", "length", "wrong station",
    "wrong function", "exception", "bad reply",  "line"};

// The kind of a failed exchange: no reply, the first check its reply failed, a Modbus
// exception, a well-formed reply that was still wanting ("bad reply"), or the line itself.
std::string_view FaultKind(const transport::Result& result);

struct StationHealth {
    StationState state = StationState::NoAnswer;
    std::uint64_t failedPolls = 0;
    std::string_view lastFault = kFaultKinds[0];
    std::optional<long long> replyMs;  // of the good replies, as last published

    friend bool operator==(const StationHealth&, const StationHealth&) = default;
};

// {"state":"online","failed_polls":0,"last_fault":"none","reply_ms":31}; reply_ms null
// before the first good reply.
std::string HealthPayload(const StationHealth& health);

// Whether a reply time of `now` ms is news against the one published: it moved by more than
// a fifth of it, and by at least kReplyTimeBand.
inline constexpr long long kReplyTimeBand = 5;
bool ReplyTimeMoved(std::optional<long long> published, long long now);

class HealthTracker {
public:
    // One poll's end: `good` when it brought a reading. True when the health changed.
    bool Polled(const transport::Result& result, bool good);
    // The line closed or was lost: its stations answer nothing. True when that is news.
    bool LineDown();

    const StationHealth& health() const { return health_; }

private:
    StationHealth health_;
};

}  // namespace kt7604::bridge
