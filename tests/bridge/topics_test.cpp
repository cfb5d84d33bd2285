#include "bridge/topics.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "kt7604_version.h"

namespace kt7604::bridge {
namespace {

struct Fixture {
    BrokerConfig broker;
    LineConfig line;
    StationConfig station;
    Fixture() {
        broker.topicPrefix = "site/kt";
        line.name = "hall";
        station.address = 7;
        station.name = "North wall";
        station.topic = "north_wall";
    }
};

TEST(Topics, StateAndAvailabilityLieUnderPrefixLineAndStation) {
    const Fixture f;
    const Topics t(f.broker);
    EXPECT_EQ(t.State(f.line, f.station), "site/kt/hall/north_wall/state");
    EXPECT_EQ(t.Availability(f.line, f.station), "site/kt/hall/north_wall/availability");
    EXPECT_EQ(t.BridgeAvailability(), "site/kt/bridge/availability");
    EXPECT_EQ(t.HaStatus(), "homeassistant/status");
}

TEST(Topics, StatePayloadHasTheReadingKeysAndNullForNoValue) {
    sensor::Reading r;
    r.time = sensor::Clock::time_point(std::chrono::milliseconds(1'798'708'502'123));
    r.station = 7;
    r.measurement.values = {512, 645, 22, std::nullopt, 1013};
    const nlohmann::json j = nlohmann::json::parse(StatePayload(r));
    EXPECT_EQ(j.size(), 6U);
    EXPECT_FALSE(j.contains("station")) << "the topic names the station";
    EXPECT_EQ(j["time"], sensor::FormatTime(r.time));
    EXPECT_EQ(j["illuminance_lx"], 512);
    EXPECT_EQ(j["co2_ppm"], 645);
    EXPECT_EQ(j["temperature_c"], 22);
    EXPECT_TRUE(j["humidity_rh"].is_null());
    EXPECT_EQ(j["pressure_hpa"], 1013);
}

TEST(Topics, DiscoveryGivesFiveEntitiesOfOneDeviceWithWhatHomeAssistantNeeds) {
    const Fixture f;
    const Topics t(f.broker);
    const std::vector<Topics::Discovery> d = t.DiscoveryFor(f.line, f.station);
    ASSERT_EQ(d.size(), 5U);
    // Expected per entity: key, device class, unit.
    const std::vector<std::array<std::string, 3>> expected = {
        {"illuminance_lx", "illuminance", "lx"},
        {"co2_ppm", "carbon_dioxide", "ppm"},
        {"temperature_c", "temperature", "°C"},
        {"humidity_rh", "humidity", "%"},
        {"pressure_hpa", "atmospheric_pressure", "hPa"}};
    std::set<std::string> uniqueIds;
    for (std::size_t k = 0; k < d.size(); ++k) {
        const nlohmann::json j = nlohmann::json::parse(d[k].payload);
        const std::string uid = j.at("unique_id");
        EXPECT_EQ(uid, "kt7604_hall_7_" + expected[k][0]);
        EXPECT_EQ(d[k].topic, "homeassistant/sensor/" + uid + "/config");
        uniqueIds.insert(uid);
        EXPECT_EQ(j.at("device_class"), expected[k][1]);
        EXPECT_EQ(j.at("unit_of_measurement"), expected[k][2]);
        EXPECT_EQ(j.at("state_class"), "measurement");
        EXPECT_EQ(j.at("state_topic"), "site/kt/hall/north_wall/state");
        EXPECT_EQ(j.at("value_template"), "{{ value_json." + expected[k][0] + " }}");
        EXPECT_EQ(j.at("availability_mode"), "all");
        EXPECT_EQ(j.at("availability"),
                  nlohmann::json::parse(R"([{"topic":"site/kt/hall/north_wall/availability"},
                                           {"topic":"site/kt/bridge/availability"}])"));
        EXPECT_EQ(j.at("device").at("identifiers"), nlohmann::json::parse(R"(["kt7604_hall_7"])"));
        EXPECT_EQ(j.at("device").at("name"), "North wall");
        EXPECT_EQ(j.at("device").at("model"), "KT7604");
        EXPECT_EQ(j.at("origin").at("name"), "kt7604-bridge");
        EXPECT_EQ(j.at("origin").at("sw_version"), kVersion);
    }
    EXPECT_EQ(uniqueIds.size(), 5U);
}

TEST(Topics, DeviceIdRestsOnLineAndAddressNotOnTheName) {
    Fixture f;
    const std::string before = Topics::DeviceId(f.line, f.station);
    f.station.name = "South wall";
    f.station.topic = "south_wall";
    EXPECT_EQ(Topics::DeviceId(f.line, f.station), before);
    const nlohmann::json j =
        nlohmann::json::parse(Topics(f.broker).DiscoveryFor(f.line, f.station)[0].payload);
    EXPECT_EQ(j["unique_id"], "kt7604_hall_7_illuminance_lx");
    f.station.name.clear();
    const nlohmann::json unnamed =
        nlohmann::json::parse(Topics(f.broker).DiscoveryFor(f.line, f.station)[0].payload);
    EXPECT_EQ(unnamed["device"]["name"], "KT7604 hall 7");
}

}  // namespace
}  // namespace kt7604::bridge
