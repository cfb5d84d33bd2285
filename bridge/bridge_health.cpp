#include "bridge/bridge_health.h"

#include <nlohmann/json.hpp>

namespace kt7604::bridge {

std::string BridgeHealthPayload(const BridgeHealth& health, const std::vector<LineConfig>& lines) {
    nlohmann::ordered_json j;
    j["queue"] = health.queue;
    j["spool_bytes"] = health.spoolBytes;
    nlohmann::ordered_json states = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < lines.size() && i < health.lines.size(); ++i) {
        states[lines[i].name] = kLineStates[static_cast<std::size_t>(health.lines[i])];
    }
    j["lines"] = states;
    // Names are checked when the file is read; bytes that are not UTF-8 are replaced anyway
    // rather than thrown.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kt7604::bridge
