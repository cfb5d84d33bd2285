#include "bridge/topics.h"

#include <nlohmann/json.hpp>

#include "kt7604_version.h"
#include "sensor/home_assistant.h"
#include "sensor/measurement.h"

namespace kt7604::bridge {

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

std::string Topics::DeviceId(const LineConfig& line, const StationConfig& station) {
    return "kt7604_" + line.name + "_" + std::to_string(station.address);
}

std::vector<Topics::Discovery> Topics::DiscoveryFor(const LineConfig& line,
                                                    const StationConfig& station) const {
    const std::string device = DeviceId(line, station);
    nlohmann::ordered_json deviceBlock;
    deviceBlock["identifiers"] = {device};
    deviceBlock["name"] = station.name.empty() ? std::string(sensor::kModel) + " " + line.name +
                                                     " " + std::to_string(station.address)
                                               : station.name;
    deviceBlock["model"] = sensor::kModel;
    deviceBlock["suggested_area"] = line.name;
    nlohmann::ordered_json origin;
    origin["name"] = "kt7604-bridge";
    origin["sw_version"] = kVersion;

    std::vector<Discovery> out;
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const sensor::Quantity& q = sensor::kQuantities[k];
        const std::string uniqueId = device + "_" + std::string(q.key);
        nlohmann::ordered_json j;
        j["name"] = sensor::kHaNames[k];
        j["unique_id"] = uniqueId;
        j["object_id"] = uniqueId;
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

std::string StatePayload(const sensor::Reading& reading) {
    return sensor::ReadingJson(reading, false).dump();
}

}  // namespace kt7604::bridge
