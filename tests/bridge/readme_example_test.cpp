// The bridge's page (docs/bridge.md) shows what the bridge sends; these hold the page to the
// bridge.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bridge/bridge_config.h"
#include "bridge/topics.h"

namespace kt7604::bridge {
namespace {

std::string ReadmeText() {
    std::ifstream in(KT7604_README);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page's discovery message is the one the bridge sends for the temperature of the
// example file's first station (the version aside, which moves with every release).
TEST(Readme, DiscoveryExampleIsWhatTheBridgeSendsForTheExampleFile) {
    const std::string readme = ReadmeText();
    const std::string marker = "```json\n// ";
    const std::size_t at = readme.find(marker);
    ASSERT_NE(at, std::string::npos) << "no discovery example in docs/bridge.md";
    const std::size_t topicEnd = readme.find('\n', at + marker.size());
    const std::string topic = readme.substr(at + marker.size(), topicEnd - at - marker.size());
    const std::size_t end = readme.find("\n```", topicEnd);
    ASSERT_NE(end, std::string::npos);
    nlohmann::ordered_json shown =
        nlohmann::ordered_json::parse(readme.substr(topicEnd + 1, end - topicEnd - 1));

    const auto loaded = LoadConfig(KT7604_EXAMPLE_CONFIG);
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    const BridgeConfig& c = std::get<BridgeConfig>(loaded);
    const Topics topics(c.broker);
    const auto sent = topics.DiscoveryFor(c.lines[0], c.lines[0].stations[0]);
    const auto temperature = std::find_if(sent.begin(), sent.end(), [](const auto& d) {
        return d.topic.find("temperature") != std::string::npos;
    });
    ASSERT_NE(temperature, sent.end());
    EXPECT_EQ(topic, temperature->topic);
    nlohmann::ordered_json bridge = nlohmann::ordered_json::parse(temperature->payload);
    bridge["origin"]["sw_version"] = shown["origin"]["sw_version"];
    EXPECT_EQ(shown.dump(2), bridge.dump(2));
}

}  // namespace
}  // namespace kt7604::bridge
