/*
 * Checks the MQTT topics, Home Assistant discovery messages and state payloads that the bridge
 * publishes, with no broker involved. Topics is built from the broker settings alone; line and
 * station are handed to each call, so one object can serve several of them. The payloads are
 * parsed and their keys compared with literal texts, because ids identify an entity in Home
 * Assistant and the topics named in discovery have to match those the states go to. The last part
 * runs the other way and feeds discovery messages back, to see which ones the bridge claims as its
 * own.
 */
#include "bridge/topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "kt7604_version.h"
#include "toolkit/time_stamp.h"

namespace kt7604::bridge {
namespace {

// The prefix and the site id differ in one character, site/kt and site_kt, so a test can tell
// which of the two a text was built from. Likewise the address 7 shows up in ids and north_wall in
// topics.
struct Fixture {
    BrokerConfig broker;
    LineConfig line;
    StationConfig station;
    Fixture() {
        broker.topicPrefix = "site/kt";
        broker.siteId = "site_kt";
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
    // The order is illuminance, CO2, temperature, humidity, pressure; the gap in fourth place must
    // come out as a null humidity.
    r.measurement.values = {512, 645, 22, std::nullopt, 1013};
    const nlohmann::json j = nlohmann::json::parse(StatePayload(r));
    // The time and five measurements; a missing value still counts, as its key stays with null.
    EXPECT_EQ(j.size(), 6U);
    EXPECT_FALSE(j.contains("station")) << "the topic names the station";
    EXPECT_EQ(j["time"], toolkit::FormatTimeStamp(r.time));
    EXPECT_EQ(j["illuminance_lx"], 512);
    EXPECT_EQ(j["co2_ppm"], 645);
    EXPECT_EQ(j["temperature_c"], 22);
    EXPECT_TRUE(j["humidity_rh"].is_null());
    EXPECT_EQ(j["pressure_hpa"], 1013);
}

TEST(Topics, DiscoveryGivesFiveEntitiesOfOneDeviceWithWhatHomeAssistantNeeds) {
    const Fixture f;
    const Topics t(f.broker);
    const std::vector<Topics::Discovery> d = t.MeasurementDiscovery(f.line, f.station);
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
        EXPECT_EQ(uid, "site_kt_hall_7_" + expected[k][0]);
        EXPECT_EQ(d[k].topic, "homeassistant/sensor/" + uid + "/config");
        EXPECT_EQ(j.at("default_entity_id"), "sensor." + uid);
        EXPECT_EQ(j.at("object_id"), uid) << "for installations older than default_entity_id";
        uniqueIds.insert(uid);
        EXPECT_EQ(j.at("device_class"), expected[k][1]);
        EXPECT_EQ(j.at("unit_of_measurement"), expected[k][2]);
        EXPECT_EQ(j.at("state_class"), "measurement");
        EXPECT_EQ(j.at("state_topic"), "site/kt/hall/north_wall/state");
        EXPECT_EQ(j.at("value_template"), "{{ value_json." + expected[k][0] + " }}");
        EXPECT_EQ(j.at("availability_mode"), "all");
        // With the mode all, Home Assistant shows the entity as available only while both the
        // station and the bridge say so.
        EXPECT_EQ(j.at("availability"),
                  nlohmann::json::parse(R"([{"topic":"site/kt/hall/north_wall/availability"},
                                           {"topic":"site/kt/bridge/availability"}])"));
        // The same identifier in each of the five messages is what joins them into one device.
        EXPECT_EQ(j.at("device").at("identifiers"), nlohmann::json::parse(R"(["site_kt_hall_7"])"));
        EXPECT_EQ(j.at("device").at("name"), "North wall");
        EXPECT_EQ(j.at("device").at("manufacturer"), "Corvanta");
        EXPECT_EQ(j.at("device").at("model"), "KT7604");
        EXPECT_FALSE(j.at("device").contains("sw_version"))
            << "the bridge's version is the origin's";
        EXPECT_EQ(j.at("origin").at("name"), "kt7604-bridge");
        EXPECT_EQ(j.at("origin").at("sw_version"), kVersion);
    }
    EXPECT_EQ(uniqueIds.size(), 5U);
}

TEST(Topics, DeviceIdRestsOnSiteLineAndAddressNotOnTheName) {
    Fixture f;
    const Topics t(f.broker);
    const std::string before = t.DeviceId(f.line, f.station);
    EXPECT_EQ(before, "site_kt_hall_7");
    // Renaming a station or moving its topic must leave the ids alone, or Home Assistant would
    // take it for a new device beside the old one.
    f.station.name = "South wall";
    f.station.topic = "south_wall";
    EXPECT_EQ(t.DeviceId(f.line, f.station), before);
    const nlohmann::json j = nlohmann::json::parse(t.DiscoveryFor(f.line, f.station)[0].payload);
    EXPECT_EQ(j["unique_id"], "site_kt_hall_7_illuminance_lx");
    // Without a name the device is called by model, line and address, so two unnamed stations
    // still differ.
    f.station.name.clear();
    const nlohmann::json unnamed =
        nlohmann::json::parse(t.DiscoveryFor(f.line, f.station)[0].payload);
    EXPECT_EQ(unnamed["device"]["name"], "KT7604 hall 7");
}

TEST(Topics, TheManufacturerIsTheConfiguredOne) {
    Fixture f;
    f.broker.manufacturer = "Site integrator Ltd";
    const nlohmann::json j =
        nlohmann::json::parse(Topics(f.broker).DiscoveryFor(f.line, f.station)[0].payload);
    EXPECT_EQ(j["device"]["manufacturer"], "Site integrator Ltd");
}

// A writable row becomes a number entity, or a select where the row takes a few values, with
// the row's range, step or values.
struct RowEntityCase {
    int row;
    std::string domain;
    std::string key;
    nlohmann::json fields;  // what the entity must carry for its kind
};

TEST(Topics, WritableRowsAreNumbersOrSelectsOfTheConfigCategoryOnTheStationsDevice) {
    Fixture f;
    f.station.writable = {0, 1, 2, 3, 7};
    // Listed in the order of writable, as the messages are matched by position. Row 3 reports
    // registers 12 to 15 but offers the values 1, 2, 4 and 8, so its template translates: 13 shows
    // as 2, and a register outside the map is shown as it is.
    const std::vector<RowEntityCase> cases = {
        {0,
         "number",
         "range_scale",
         {{"min", 0.2}, {"max", 5.0}, {"step", 0.001}, {"mode", "box"}}},
        {1, "select", "communication_mode", {{"options", {"1", "2"}}}},
        {2, "number", "upload_interval", {{"min", 1}, {"max", 50000}, {"step", 1}}},
        {3,
         "select",
         "illuminance_correction",
         {{"options", {"1", "2", "4", "8"}},
          {"value_template",
           "{{ {'12': '1', '13': '2', '14': '4', '15': '8'}.get(value, value) }}"}}},
        {7, "number", "pressure_correction", {{"min", 1}, {"max", 1000}, {"step", 1}}},
    };
    const Topics t(f.broker);
    const std::vector<Topics::Discovery> d = t.ParameterDiscovery(f.line, f.station);
    ASSERT_EQ(d.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RowEntityCase& c = cases[i];
        SCOPED_TRACE(c.key);
        const nlohmann::json j = nlohmann::json::parse(d[i].payload);
        const std::string uid = "site_kt_hall_7_" + c.key;
        EXPECT_EQ(d[i].topic, "homeassistant/" + c.domain + "/" + uid + "/config");
        EXPECT_EQ(j.at("unique_id"), uid);
        EXPECT_EQ(j.at("default_entity_id"), c.domain + "." + uid);
        // For row 3 the state is read from site/kt/hall/north_wall/param/3 and a new value is sent
        // to the same topic with /set added.
        const std::string row = "site/kt/hall/north_wall/param/" + std::to_string(c.row);
        EXPECT_EQ(j.at("state_topic"), row);
        EXPECT_EQ(j.at("command_topic"), row + "/set");
        EXPECT_EQ(j.at("entity_category"), "config");
        // A retained command would be delivered again whenever the bridge subscribes anew, and an
        // old value could be written to the station once more.
        EXPECT_EQ(j.at("retain"), false) << "Home Assistant's commands must not stay on the broker";
        for (const auto& [key, value] : c.fields.items()) {
            EXPECT_EQ(j.at(key), value) << key;
        }
        if (c.domain == "select" && c.row == 1) {
            EXPECT_FALSE(j.contains("value_template")) << "its registers are its values";
        }
        EXPECT_EQ(j.at("availability").size(), 2U) << "the station's and the bridge's";
        EXPECT_EQ(j.at("device").at("identifiers"), nlohmann::json({"site_kt_hall_7"}));
        EXPECT_EQ(j.at("origin").at("name"), "kt7604-bridge");
    }
    f.station.writable.clear();
    EXPECT_TRUE(t.ParameterDiscovery(f.line, f.station).empty()) << "a read-only station";
}

TEST(Topics, HealthEntitiesAreDiagnosticsShownWhileTheBridgeIsAndTheNoisyOnesStartDisabled) {
    const Fixture f;
    const Topics t(f.broker);
    // key, enabled by default, state topic's last level, template key
    const std::vector<std::array<std::string, 4>> expected = {
        {"state", "yes", "health", "state"},
        {"last_fault", "yes", "health", "last_fault"},
        {"failed_polls", "no", "health", "failed_polls"},
        {"reply_time", "no", "health", "reply_ms"},
        {"last_reading", "no", "state", "time"}};
    const std::vector<Topics::Discovery> d = t.HealthDiscovery(f.line, f.station);
    ASSERT_EQ(d.size(), expected.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        SCOPED_TRACE(expected[i][0]);
        const nlohmann::json j = nlohmann::json::parse(d[i].payload);
        EXPECT_EQ(j.at("unique_id"), "site_kt_hall_7_" + expected[i][0]);
        EXPECT_EQ(j.at("entity_category"), "diagnostic");
        // A missing key counts as enabled, which is Home Assistant's default too.
        EXPECT_EQ(j.value("enabled_by_default", true), expected[i][1] == "yes");
        EXPECT_EQ(j.at("state_topic"), "site/kt/hall/north_wall/" + expected[i][2]);
        EXPECT_EQ(j.at("value_template"), "{{ value_json." + expected[i][3] + " }}");
        // Only the bridge's topic: with the station's in the list, these entities would turn
        // unavailable just when the station stops answering and its health is wanted.
        EXPECT_EQ(j.at("availability"),
                  nlohmann::json::parse(R"([{"topic":"site/kt/bridge/availability"}])"));
    }
    const nlohmann::json state = nlohmann::json::parse(d[0].payload);
    // Must hold the texts the health payload uses for the state, such as "bad replies", since Home
    // Assistant rejects an enum value that is not among the options.
    EXPECT_EQ(state.at("options"), nlohmann::json({"no answer", "online", "bad replies"}));
}

TEST(Topics, TheBridgeIsADeviceOfItsOwnWithItsQueueSpoolAndEachLine) {
    const Fixture f;
    LineConfig lab;
    lab.name = "lab-2";
    const std::vector<Topics::Discovery> d = Topics(f.broker).BridgeDiscovery({f.line, lab});
    // Queue and spool give two, and each line passed in adds one; the check also guards d[3]
    // below.
    ASSERT_EQ(d.size(), 4U);
    std::vector<std::string> ids;
    for (const Topics::Discovery& e : d) {
        const nlohmann::json j = nlohmann::json::parse(e.payload);
        ids.push_back(j.at("unique_id"));
        EXPECT_EQ(j.at("device").at("identifiers"), nlohmann::json({"site_kt_bridge"}));
        EXPECT_EQ(j.at("state_topic"), "site/kt/bridge/health");
        EXPECT_EQ(j.at("entity_category"), "diagnostic");
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"site_kt_bridge_queue", "site_kt_bridge_spool",
                                        "site_kt_bridge_line_hall", "site_kt_bridge_line_lab-2"}));
    // The name stands in brackets because the template would read lines.lab-2 as lines.lab minus
    // 2.
    EXPECT_EQ(nlohmann::json::parse(d[3].payload).at("value_template"),
              "{{ value_json.lines['lab-2'] }}");
}

// Two bridges on one broker, both with a line "hall" and a station 7: nothing of one may
// overwrite the other's.
TEST(Topics, BridgesOfTwoSitesShareNoIdAndNoDiscoveryTopic) {
    // Line and station are the same in both fixtures, so only the broker settings can keep the ids
    // and discovery topics apart.
    Fixture a;
    Fixture b;
    b.broker.topicPrefix = "annex/kt";
    b.broker.siteId = "annex_kt";
    std::set<std::string> seenA;
    std::set<std::string> seenB;
    // Pairs of pointers let the loop fill the sets declared outside it; copies of the sets would
    // be filled and thrown away.
    for (auto [fixture, seen] : {std::pair{&a, &seenA}, std::pair{&b, &seenB}}) {
        const Topics t(fixture->broker);
        seen->insert(t.DeviceId(fixture->line, fixture->station));
        for (const Topics::Discovery& d : t.DiscoveryFor(fixture->line, fixture->station)) {
            const nlohmann::json j = nlohmann::json::parse(d.payload);
            seen->insert(d.topic);
            seen->insert(j["unique_id"]);
            seen->insert(j["default_entity_id"]);
            seen->insert(j["device"]["identifiers"][0]);
        }
    }
    std::vector<std::string> shared;
    std::set_intersection(seenA.begin(), seenA.end(), seenB.begin(), seenB.end(),
                          std::back_inserter(shared));
    EXPECT_TRUE(shared.empty()) << ::testing::PrintToString(shared);
}

// Which retained discovery messages a bridge takes as its own, to remove those of stations it
// no longer has: its program as origin and its own bridge availability topic, nothing else.
struct SentCase {
    const char* name;
    std::string topic;
    std::string payload;
    bool ours;
    std::string availability;  // the station's, when ours
};

class SentByThisBridge : public ::testing::TestWithParam<SentCase> {};

// Gives a discovery message as the bridge builds it: address 3 gets the topic s3 and the device id
// site_kt_hall_3. The entity picked must have two availability entries, the station's first and
// the bridge's second, because the edited cases below change them by index.
std::string Own(int address) {
    Fixture f;
    f.station.address = address;
    f.station.topic = "s" + std::to_string(address);
    return Topics(f.broker).DiscoveryFor(f.line, f.station)[2].payload;
}

// Parses, edits and writes out again, so the payload must be valid JSON; the broken and the empty
// payload are given to their cases directly.
std::string Edited(const std::string& payload, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json j = nlohmann::json::parse(payload);
    edit(j);
    return j.dump();
}

TEST_P(SentByThisBridge, RecognisesOnlyItsOwnMessages) {
    const SentCase& c = GetParam();
    const Fixture f;
    const auto sent = Topics(f.broker).SentByThisBridge(c.topic, c.payload);
    ASSERT_EQ(sent.has_value(), c.ours);
    if (sent) {
        EXPECT_EQ(sent->availability, c.availability);
        // The device comes from the payload, not the topic: OwnUnderAnotherName has x in its topic
        // and still yields this id. One fixed text is enough because the accepted cases all use
        // address 3.
        EXPECT_EQ(sent->device, "site_kt_hall_3");
    }
}

const std::string kTopic3 = "homeassistant/sensor/site_kt_hall_3_temperature_c/config";

// Topic and payload both have to fit. A sensor or number config topic is accepted, while
// binary_sensor and a state topic are refused even with an own payload. An empty payload, which in
// MQTT removes a retained message, and a broken one are simply not ours. A station topic outside
// the prefix leaves the message ours but gives an empty availability, so no foreign topic is
// handed on.
INSTANTIATE_TEST_SUITE_P(
    Messages, SentByThisBridge,
    ::testing::Values(
        SentCase{"Own", kTopic3, Own(3), true, "site/kt/hall/s3/availability"},
        SentCase{"OwnUnderAnotherName", "homeassistant/sensor/x/config", Own(3), true,
                 "site/kt/hall/s3/availability"},
        SentCase{"AnotherBridgesPrefix", kTopic3,
                 Edited(Own(3),
                        [](nlohmann::json& j) {
                            // Entry 1 is the bridge's. The origin stays right, so this case shows
                            // that the program's name alone is not enough.
                            j["availability"][1]["topic"] = "annex/kt/bridge/availability";
                        }),
                 false, ""},
        SentCase{"AnotherProgram", kTopic3,
                 Edited(Own(3), [](nlohmann::json& j) { j["origin"]["name"] = "zigbee2mqtt"; }),
                 false, ""},
        SentCase{"NoOrigin", kTopic3, Edited(Own(3), [](nlohmann::json& j) { j.erase("origin"); }),
                 false, ""},
        SentCase{
            "StationAvailabilityOutsideThePrefix", kTopic3,
            Edited(Own(3), [](nlohmann::json& j) { j["availability"][0]["topic"] = "other/x"; }),
            true, ""},
        SentCase{"AvailabilityNotAList", kTopic3,
                 Edited(Own(3), [](nlohmann::json& j) { j["availability"] = "site/kt"; }), false,
                 ""},
        SentCase{"Removed", kTopic3, "", false, ""},
        SentCase{"NotJson", kTopic3, "{\"origin\":", false, ""},
        SentCase{"OwnNumber", "homeassistant/number/site_kt_hall_3_range_scale/config", Own(3),
                 true, "site/kt/hall/s3/availability"},
        SentCase{"ABinarySensor", "homeassistant/binary_sensor/site_kt_hall_3_x/config", Own(3),
                 false, ""},
        SentCase{"NotAConfigTopic", "homeassistant/sensor/site_kt_hall_3_x/state", Own(3), false,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::bridge
