#include "bridge/topics.h"

#include <nlohmann/json.hpp>

#include "kt7604_version.h"
#include "sensor/home_assistant.h"
#include "sensor/measurement.h"

namespace kt7604::bridge {
namespace {

constexpr const char* kOrigin = "kt7604-bridge";

}  // namespace

std::string Topics::Station(const LineConfig& line, const StationConfig& station) const {
    return prefix_ + "/" + line.name + "/" + station.topic;
}

std::string Topics::State(const LineConfig& line, const StationConfig& station) const {
    return Station(line, station) + "/state";
}

std::string Topics::Availability(const LineConfig& line, const StationConfig& station) const {
    return Station(line, station) + "/availability";
}

std::string Topics::BridgeAvailability() const {
    return prefix_ + "/bridge/availability";
}

std::string Topics::DeviceId(const LineConfig& line, const StationConfig& station) const {
    return site_ + "_" + line.name + "_" + std::to_string(station.address);
}

std::vector<Topics::Discovery> Topics::DiscoveryFor(const LineConfig& line,
                                                    const StationConfig& station) const {
    const std::string device = DeviceId(line, station);
    nlohmann::ordered_json deviceBlock;
    deviceBlock["identifiers"] = {device};
    deviceBlock["name"] = station.name.empty() ? std::string(sensor::kModel) + " " + line.name +
                                                     " " + std::to_string(station.address)
                                               : station.name;
    deviceBlock["manufacturer"] = manufacturer_;
    deviceBlock["model"] = sensor::kModel;
    deviceBlock["suggested_area"] = line.name;
    nlohmann::ordered_json origin;
    origin["name"] = kOrigin;
    origin["sw_version"] = kVersion;

    std::vector<Discovery> out;
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const sensor::Quantity& q = sensor::kQuantities[k];
        const std::string uniqueId = device + "_" + std::string(q.key);
        nlohmann::ordered_json j;
        j["name"] = sensor::kHaNames[k];
        j["unique_id"] = uniqueId;
        // Home Assistant takes the entity id from default_entity_id (with its domain) since
        // 2025.10; object_id is for the installations older than that.
        const std::string objectId = TopicLevel(uniqueId);
        j["default_entity_id"] = "sensor." + objectId;
        j["object_id"] = objectId;
        j["state_topic"] = State(line, station);
        j["value_template"] = "{{ value_json." + std::string(q.key) + " }}";
        j["device_class"] = q.deviceClass;
        j["state_class"] = sensor::kHaStateClass;
        j["unit_of_measurement"] = q.haUnit;
        // Both must be online: the station answering, and the bridge alive to say so. The
        // bridge's last will covers a bridge that dies without marking its stations.
        j["availability"] = nlohmann::ordered_json::array(
            {{{"topic", Availability(line, station)}}, {{"topic", BridgeAvailability()}}});
        j["availability_mode"] = "all";
        j["device"] = deviceBlock;
        j["origin"] = origin;
        out.push_back({discovery_ + "/sensor/" + uniqueId + "/config", j.dump()});
    }
    return out;
}

std::optional<Topics::Sent> Topics::SentByThisBridge(const std::string& topic,
                                                     const std::string& payload) const {
    const std::string head = discovery_ + "/sensor/";
    if (payload.empty() || !topic.starts_with(head) || !topic.ends_with("/config")) {
        return std::nullopt;
    }
    const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
    if (!j.is_object()) {
        return std::nullopt;
    }
    const auto text = [](const nlohmann::json& object, const char* key) -> std::string {
        if (!object.is_object()) {
            return {};
        }
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto origin = j.find("origin");
    if (origin == j.end() || text(*origin, "name") != kOrigin) {
        return std::nullopt;
    }
    Sent sent;
    bool ours = false;
    const auto availability = j.find("availability");
    if (availability == j.end() || !availability->is_array()) {
        return std::nullopt;
    }
    for (const nlohmann::json& entry : *availability) {
        const std::string t = text(entry, "topic");
        if (t == BridgeAvailability()) {
            ours = true;
        } else if (t.starts_with(prefix_ + "/") && t.ends_with("/availability")) {
            sent.availability = t;
        }
    }
    if (!ours) {
        return std::nullopt;
    }
    const auto device = j.find("device");
    if (device != j.end() && device->is_object()) {
        const auto ids = device->find("identifiers");
        if (ids != device->end() && ids->is_array() && !ids->empty() && ids->front().is_string()) {
            sent.device = ids->front().get<std::string>();
        }
    }
    return sent;
}

std::string StatePayload(const sensor::Reading& reading) {
    return sensor::ReadingJson(reading, false).dump();
}

}  // namespace kt7604::bridge
