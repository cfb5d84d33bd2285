/*
 * Builds the MQTT topic names and the Home Assistant discovery messages from the configuration,
 * and later recognises its own messages among others. DiscoveryFor gathers a station's entities
 * from three builders; each fills in the fields peculiar to its kind and passes them to Entity,
 * which adds the common ones and yields topic and payload. SentByThisBridge goes the other way,
 * relying on the origin name and availability topics found in such a payload. The object holds
 * four strings from the broker configuration which its methods only read, so they can be called in
 * any order.
 */
#include "bridge/topics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bridge/bridge_health.h"
#include "bridge/station_health.h"
#include "kt7604_version.h"
#include "sensor/home_assistant.h"
#include "sensor/measurement.h"
#include "sensor/parameters.h"

namespace kt7604::bridge {
namespace {

// Written into each discovery payload and compared again in SentByThisBridge: after a change here,
// messages still retained under the old name would no longer be recognised as this bridge's.
constexpr const char* kOrigin = "kt7604-bridge";
// The kinds of entity this bridge announces.
constexpr const char* kDomains[] = {"sensor", "number", "select"};
// Home Assistant refuses a number entity whose step is finer than this.
constexpr double kHaSmallestStep = 0.001;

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

std::string Topics::BridgeHealth() const {
    return prefix_ + "/bridge/health";
}

std::string Topics::Health(const LineConfig& line, const StationConfig& station) const {
    return Station(line, station) + "/health";
}

std::string Topics::Parameter(const LineConfig& line, const StationConfig& station, int row) const {
    return Station(line, station) + "/param/" + std::to_string(row);
}

std::string Topics::ParameterSet(const LineConfig& line, const StationConfig& station,
                                 int row) const {
    return Parameter(line, station, row) + "/set";
}

std::string Topics::ParameterResult(const LineConfig& line, const StationConfig& station,
                                    int row) const {
    return Parameter(line, station, row) + "/result";
}

std::string Topics::ParameterSetPattern(const LineConfig& line,
                                        const StationConfig& station) const {
    // The "+" stands for exactly one level, the row. The pattern matches neither ".../param/3" nor
    // ".../param/3/result", so a subscriber to it does not get the bridge's own values and results
    // back as commands.
    return Station(line, station) + "/param/+/set";
}

std::vector<std::string> Topics::DiscoveryPatterns() const {
    std::vector<std::string> out;
    // One pattern for each domain, such as "homeassistant/sensor/+/config" for the prefix
    // "homeassistant". SentByThisBridge goes through the same list, so a new kind of entity needs
    // its domain there to be both subscribed to and recognised.
    for (const char* domain : kDomains) {
        out.push_back(discovery_ + "/" + domain + "/+/config");
    }
    return out;
}

std::string Topics::DeviceId(const LineConfig& line, const StationConfig& station) const {
    // Site "home", line "rs1" and address 3 give "home_rs1_3". The unique ids of the station's
    // entities start with this, so a changed site, line name or address makes Home Assistant see
    // new entities beside the old ones.
    return site_ + "_" + line.name + "_" + std::to_string(station.address);
}

nlohmann::ordered_json Topics::Device(const LineConfig& line, const StationConfig& station) const {
    nlohmann::ordered_json device;
    // Home Assistant groups entities into one device by this identifier, so each entity of a
    // station must carry the same one.
    device["identifiers"] = {DeviceId(line, station)};
    // A station without a name is shown by its model, line and address, which keeps two unnamed
    // stations apart.
    device["name"] = station.name.empty() ? std::string(sensor::kModel) + " " + line.name + " " +
                                                std::to_string(station.address)
                                          : station.name;
    device["manufacturer"] = manufacturer_;
    device["model"] = sensor::kModel;
    device["suggested_area"] = line.name;
    return device;
}

Topics::Discovery Topics::Entity(const std::string& domain, const std::string& uniqueId,
                                 std::string_view name, const nlohmann::ordered_json& fields,
                                 const nlohmann::ordered_json& availability,
                                 const nlohmann::ordered_json& device) const {
    nlohmann::ordered_json j;
    j["name"] = name;
    j["unique_id"] = uniqueId;
    // Home Assistant takes the entity id from default_entity_id (with its domain) since
    // 2025.10; object_id is for the installations older than that.
    const std::string objectId = TopicLevel(uniqueId);
    j["default_entity_id"] = domain + "." + objectId;
    j["object_id"] = objectId;
    // The order decides who wins: a key in `fields` replaces a name or id set above, while
    // availability, device and origin are set afterwards and replace whatever `fields` held under
    // those keys.
    j.update(fields);
    j["availability"] = availability;
    j["availability_mode"] = "all";
    j["device"] = device;
    nlohmann::ordered_json origin;
    origin["name"] = kOrigin;
    origin["sw_version"] = kVersion;
    j["origin"] = origin;
    // The topic carries the unique id itself, not the object id. With the replace handler a byte
    // sequence that is not UTF-8 becomes U+FFFD in the payload, where the default handler would
    // throw and no message would be built.
    return {discovery_ + "/" + domain + "/" + uniqueId + "/config",
            j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

std::vector<Topics::Discovery> Topics::DiscoveryFor(const LineConfig& line,
                                                    const StationConfig& station) const {
    std::vector<Discovery> out = MeasurementDiscovery(line, station);
    for (std::vector<Discovery> more :
         {ParameterDiscovery(line, station), HealthDiscovery(line, station)}) {
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::vector<Topics::Discovery> Topics::MeasurementDiscovery(const LineConfig& line,
                                                            const StationConfig& station) const {
    const std::string device = DeviceId(line, station);
    std::vector<Discovery> out;
    // The index ties kQuantities to kHaNames, so both tables must keep the same order. The sensors
    // share one state topic, and each template picks its own key from that JSON.
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const sensor::Quantity& q = sensor::kQuantities[k];
        nlohmann::ordered_json j;
        j["state_topic"] = State(line, station);
        j["value_template"] = "{{ value_json." + std::string(q.key) + " }}";
        j["device_class"] = q.deviceClass;
        j["state_class"] = sensor::kHaStateClass;
        j["unit_of_measurement"] = q.haUnit;
        out.push_back(Entity("sensor", device + "_" + std::string(q.key), sensor::kHaNames[k], j,
                             StationAvailability(line, station), Device(line, station)));
    }
    return out;
}

std::vector<Topics::Discovery> Topics::ParameterDiscovery(const LineConfig& line,
                                                          const StationConfig& station) const {
    const std::string device = DeviceId(line, station);
    std::vector<Discovery> out;
    // Each row is used directly as an index into the parameter tables, so the list must hold valid
    // rows only. With no writable rows the station simply gets no parameter entities.
    for (const int row : station.writable) {
        nlohmann::ordered_json j;
        j["command_topic"] = ParameterSet(line, station, row);
        j["state_topic"] = Parameter(line, station, row);
        j["qos"] = 1;
        // A retained command would be delivered again whenever the bridge subscribes anew, and an
        // old setting would be repeated.
        j["retain"] = false;
        j["entity_category"] = "config";
        const std::span<const int> choices = sensor::ParameterChoices(row);
        std::string domain = "number";
        if (choices.empty()) {
            const sensor::ParameterRow& info = sensor::kParameterRowInfo[row];
            j["min"] = info.min;
            j["max"] = info.max;
            // One decimal gives a step of 0.1 and two give 0.01; four would give 0.0001, which is
            // raised to 0.001 so that Home Assistant accepts the entity.
            j["step"] = std::max(std::pow(10.0, -sensor::ParameterDecimals(row)), kHaSmallestStep);
            j["mode"] = "box";
        } else {
            domain = "select";
            nlohmann::ordered_json options = nlohmann::ordered_json::array();
            // The state is the register as the window shows it; where a choice travels as
            // another register value, the template turns that back into the choice.
            std::string mapped;
            for (const int c : choices) {
                options.push_back(std::to_string(c));
                const std::optional<std::uint16_t> wire = sensor::ParameterWireValue(row, c);
                // Only choices that travel under another number need an entry. If choice 4 travels
                // as 7 and is shown as "7", the template becomes {{ {'7': '4'}.get(value, value)
                // }}: "7" selects "4" and other values pass unchanged.
                if (wire && *wire != c) {
                    mapped += std::string(mapped.empty() ? "" : ", ") + "'" +
                              sensor::FormatParameter(row, *wire) + "': '" + std::to_string(c) +
                              "'";
                }
            }
            j["options"] = options;
            if (!mapped.empty()) {
                j["value_template"] = "{{ {" + mapped + "}.get(value, value) }}";
            }
        }
        out.push_back(Entity(domain, device + "_" + std::string(sensor::kHaParameterKeys[row]),
                             sensor::kHaParameterNames[row], j, StationAvailability(line, station),
                             Device(line, station)));
    }
    return out;
}

namespace {

nlohmann::ordered_json Options(std::span<const std::string_view> words) {
    nlohmann::ordered_json options = nlohmann::ordered_json::array();
    for (const std::string_view w : words) {
        options.push_back(w);
    }
    return options;
}

// A diagnostic sensor's own fields: where its state comes from and how it is shown.
nlohmann::ordered_json Diagnostic(const std::string& topic, const std::string& key, bool enabled) {
    nlohmann::ordered_json j;
    j["state_topic"] = topic;
    // The key is pasted in as template text, so it may be a path as well as a plain name:
    // "lines['rs1']" becomes value_json.lines['rs1'].
    j["value_template"] = "{{ value_json." + key + " }}";
    j["entity_category"] = "diagnostic";
    // Home Assistant enables an entity unless told otherwise, so the field is written only to turn
    // one off.
    if (!enabled) {
        j["enabled_by_default"] = false;
    }
    return j;
}

}  // namespace

std::vector<Topics::Discovery> Topics::HealthDiscovery(const LineConfig& line,
                                                       const StationConfig& station) const {
    const std::string device = DeviceId(line, station);
    const std::string health = Health(line, station);
    // Shown while the bridge is there to say it, the station answering or not: a station that
    // does not answer is what they tell of.
    const nlohmann::ordered_json availability = BridgeOnly();
    std::vector<Discovery> out;
    // `key` makes the unique id and need not be the JSON key given to Diagnostic: "reply_time"
    // reads "reply_ms", and "last_reading" reads "time". Changing it makes a new entity, even if
    // the payload stays the same.
    const auto add = [&](const char* key, std::string_view name, nlohmann::ordered_json j) {
        out.push_back(
            Entity("sensor", device + "_" + key, name, j, availability, Device(line, station)));
    };
    nlohmann::ordered_json state = Diagnostic(health, "state", true);
    state["device_class"] = "enum";
    // An enum sensor accepts only the states listed here. HealthPayload takes its word from the
    // same array, so the two cannot drift apart.
    state["options"] = Options(kStationStates);
    add("state", "State", state);

    nlohmann::ordered_json fault = Diagnostic(health, "last_fault", true);
    fault["device_class"] = "enum";
    fault["options"] = Options(kFaultKinds);
    add("last_fault", "Last fault", fault);

    // The noisier ones, as Home Assistant's own integrations do, are there to be turned on.
    nlohmann::ordered_json failed = Diagnostic(health, "failed_polls", false);
    // A new HealthTracker starts again at zero; this class makes Home Assistant take such a fall
    // for a reset of the counter, not for a negative amount.
    failed["state_class"] = "total_increasing";
    add("failed_polls", "Failed polls", failed);

    nlohmann::ordered_json reply = Diagnostic(health, "reply_ms", false);
    reply["device_class"] = "duration";
    reply["unit_of_measurement"] = "ms";
    reply["state_class"] = "measurement";
    add("reply_time", "Reply time", reply);

    // The time of each reading is in its state message: nothing is sent for this one.
    nlohmann::ordered_json last = Diagnostic(State(line, station), "time", false);
    last["device_class"] = "timestamp";
    add("last_reading", "Last good reading", last);
    return out;
}

std::vector<Topics::Discovery> Topics::BridgeDiscovery(const std::vector<LineConfig>& lines) const {
    const std::string id = site_ + "_bridge";
    nlohmann::ordered_json device;
    device["identifiers"] = {id};
    device["name"] = std::string(kOrigin) + " " + site_;
    device["manufacturer"] = manufacturer_;
    device["model"] = kOrigin;
    device["sw_version"] = kVersion;
    const std::string health = BridgeHealth();
    std::vector<Discovery> out;
    nlohmann::ordered_json queue = Diagnostic(health, "queue", false);
    queue["unit_of_measurement"] = "readings";
    queue["state_class"] = "measurement";
    out.push_back(Entity("sensor", id + "_queue", "Queue", queue, BridgeOnly(), device));
    nlohmann::ordered_json spool = Diagnostic(health, "spool_bytes", false);
    spool["device_class"] = "data_size";
    spool["unit_of_measurement"] = "B";
    spool["state_class"] = "measurement";
    out.push_back(Entity("sensor", id + "_spool", "Spool", spool, BridgeOnly(), device));
    // One entity for each configured line, all reading the one health message. The bracketed key
    // lets a line's name hold characters, such as a hyphen, that would not work after a dot in a
    // template.
    for (const LineConfig& l : lines) {
        nlohmann::ordered_json state = Diagnostic(health, "lines['" + l.name + "']", true);
        state["device_class"] = "enum";
        state["options"] = Options(kLineStates);
        out.push_back(Entity("sensor", id + "_line_" + l.name, "Line " + l.name, state,
                             BridgeOnly(), device));
    }
    return out;
}

nlohmann::ordered_json Topics::StationAvailability(const LineConfig& line,
                                                   const StationConfig& station) const {
    // Both must be online: the station answering, and the bridge alive to say so. The
    // bridge's last will covers a bridge that dies without marking its stations.
    return nlohmann::ordered_json::array(
        {{{"topic", Availability(line, station)}}, {{"topic", BridgeAvailability()}}});
}

nlohmann::ordered_json Topics::BridgeOnly() const {
    return nlohmann::ordered_json::array({{{"topic", BridgeAvailability()}}});
}

std::optional<Topics::Sent> Topics::SentByThisBridge(const std::string& topic,
                                                     const std::string& payload) const {
    const bool announced =
        std::any_of(std::begin(kDomains), std::end(kDomains),
                    [&](const char* d) { return topic.starts_with(discovery_ + "/" + d + "/"); });
    // An empty payload is how MQTT clears a retained message, so there is nothing in it to
    // recognise.
    if (payload.empty() || !announced || !topic.ends_with("/config")) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so leaves at the next check. Other programs publish under these topics too, so any
    // content must be expected.
    const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
    if (!j.is_object()) {
        return std::nullopt;
    }
    // A missing key, a value that is no string and a parent that is no object all give an empty
    // string, which matches none of the names compared below.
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
        // This must be tested first: the bridge's own topic also starts with the prefix and ends
        // in "/availability", and would otherwise be taken for a station's.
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
    // Either field may be empty. Health sensors and the bridge's own entities list only the
    // bridge's availability topic, so `availability` stays empty for them, and `device` does when
    // no identifier could be read.
    return sent;
}

std::string StatePayload(const sensor::Reading& reading) {
    // The measurement sensors and "Last good reading" pick their values out of this JSON by key,
    // so a key renamed in it must be renamed in their templates too.
    return sensor::ReadingJson(reading, false).dump();
}

}  // namespace kt7604::bridge
