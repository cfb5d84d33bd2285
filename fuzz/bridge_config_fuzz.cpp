// Any configuration text must be read without a crash; whatever is taken must yield topics
// and discovery messages that the broker takes: valid UTF-8 (the JSON writer throws on
// anything else), no NUL, no wildcard, well under MQTT's 65,535 bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/bridge_config.h"
#include "bridge/topics.h"

namespace {

void Check(const std::string& topic) {
    if (topic.empty() || topic.size() > 1024 || topic.find('\0') != std::string::npos ||
        topic.find_first_of("+#") != std::string::npos) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604::bridge;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseConfig(text, "fuzz.toml");
    const auto* config = std::get_if<BridgeConfig>(&parsed);
    if (!config) {
        const ConfigError& e = std::get<ConfigError>(parsed);
        if (e.Text().empty() || e.line < 0 || e.column < 0) {
            std::abort();
        }
        return 0;
    }
    if (config->lines.empty() || config->broker.clientId.empty() ||
        config->broker.queueLimit == 0) {
        std::abort();
    }
    const Topics topics(config->broker);
    Check(topics.BridgeAvailability());
    for (const LineConfig& line : config->lines) {
        for (const StationConfig& station : line.stations) {
            Check(topics.State(line, station));
            Check(topics.Availability(line, station));
            for (const Topics::Discovery& d : topics.DiscoveryFor(line, station)) {
                Check(d.topic);
                // What the bridge sends, it recognises as its own when the broker hands it back.
                if (!topics.SentByThisBridge(d.topic, d.payload)) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
