#pragma once
// The bridge's own health as it publishes it: readings waiting for the broker, the spool's
// size, and whether each line is open.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_config.h"

namespace kt7604::bridge {

enum class LineState { Closed, Open };

// The words of each line state, in the enum's order: Home Assistant's options for it.
inline constexpr std::array<std::string_view, 2> kLineStates = {"closed", "open"};

struct BridgeHealth {
    std::size_t queue = 0;  // readings waiting, not yet handed to the broker
    std::uint64_t spoolBytes = 0;
    std::vector<LineState> lines;  // in the configuration's order

    friend bool operator==(const BridgeHealth&, const BridgeHealth&) = default;
};

// {"queue":0,"spool_bytes":0,"lines":{"hall":"open",…}}
std::string BridgeHealthPayload(const BridgeHealth& health, const std::vector<LineConfig>& lines);

}  // namespace kt7604::bridge
