#pragma once
// The bridge's MQTT topics and payloads:
//
//   <prefix>/<line>/<station>/state              the reading as JSON (QoS 1)
//   <prefix>/<line>/<station>/availability       online / offline (retained)
//   <prefix>/<line>/<station>/param/<row>        a parameter row as the window shows it
//                                                (retained)
//   <prefix>/<line>/<station>/param/<row>/set    commands to a writable row (read)
//   <prefix>/<line>/<station>/param/<row>/result what became of each command (JSON)
//   <prefix>/<line>/<station>/health             the station's health as JSON (retained)
//   <prefix>/bridge/availability                 online / offline (retained; the last will)
//   <prefix>/bridge/health                       queue, spool and lines as JSON (retained)
//   <discovery>/<domain>/<unique id>/config      Home Assistant discovery (retained): sensor,
//                                                number and select entities
//   <discovery>/status                           Home Assistant's own online announcement

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_config.h"
#include "sensor/reading.h"

namespace kt7604::bridge {

inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

class Topics {
public:
    explicit Topics(const BrokerConfig& broker)
        : prefix_(broker.topicPrefix),
          discovery_(broker.discoveryPrefix),
          site_(broker.siteId),
          manufacturer_(broker.manufacturer) {}

    std::string State(const LineConfig& line, const StationConfig& station) const;
    std::string Availability(const LineConfig& line, const StationConfig& station) const;
    std::string BridgeAvailability() const;
    std::string BridgeHealth() const;
    std::string Health(const LineConfig& line, const StationConfig& station) const;
    std::string Parameter(const LineConfig& line, const StationConfig& station, int row) const;
    std::string ParameterSet(const LineConfig& line, const StationConfig& station, int row) const;
    std::string ParameterResult(const LineConfig& line, const StationConfig& station,
                                int row) const;
    // The command topics of one station's rows, and nothing else of its.
    std::string ParameterSetPattern(const LineConfig& line, const StationConfig& station) const;
    std::string HaStatus() const { return discovery_ + "/status"; }
    // The discovery topics of every entity of the domains this bridge announces, its own and
    // others'.
    std::vector<std::string> DiscoveryPatterns() const;

    // The device of one station: stable across renames, as it rests on the site, the line and
    // the address; another bridge's devices differ by their site.
    std::string DeviceId(const LineConfig& line, const StationConfig& station) const;

    struct Discovery {
        std::string topic;
        std::string payload;
    };
    // Every entity of one station, each its own retained config message: the measurements
    // first, then its writable rows and its health.
    std::vector<Discovery> DiscoveryFor(const LineConfig& line, const StationConfig& station) const;
    // The five measurement sensors.
    std::vector<Discovery> MeasurementDiscovery(const LineConfig& line,
                                                const StationConfig& station) const;
    // A number entity for each writable row, or a select for a row of few values.
    std::vector<Discovery> ParameterDiscovery(const LineConfig& line,
                                              const StationConfig& station) const;
    // The station's diagnostic sensors.
    std::vector<Discovery> HealthDiscovery(const LineConfig& line,
                                           const StationConfig& station) const;
    // The bridge's own device: its queue, its spool and the state of each line.
    std::vector<Discovery> BridgeDiscovery(const std::vector<LineConfig>& lines) const;

    // A discovery message that this bridge sent, at some time, for some station: its origin is
    // this program and its entity depends on this bridge's own availability topic. The device
    // and the station's availability topic it names; nothing for any other message.
    struct Sent {
        std::string device;
        std::string availability;
    };
    std::optional<Sent> SentByThisBridge(const std::string& topic,
                                         const std::string& payload) const;

private:
    std::string Station(const LineConfig& line, const StationConfig& station) const;
    nlohmann::ordered_json Device(const LineConfig& line, const StationConfig& station) const;
    nlohmann::ordered_json StationAvailability(const LineConfig& line,
                                               const StationConfig& station) const;
    nlohmann::ordered_json BridgeOnly() const;
    // One entity's config: what every entity of this bridge carries around what `fields` give
    // for its kind, with its availability and device.
    Discovery Entity(const std::string& domain, const std::string& uniqueId, std::string_view name,
                     const nlohmann::ordered_json& fields,
                     const nlohmann::ordered_json& availability,
                     const nlohmann::ordered_json& device) const;

    std::string prefix_;
    std::string discovery_;
    std::string site_;
    std::string manufacturer_;
};

// The state payload: the reading's JSON without the station (the topic names it), the same
// keys and time format as kt7604ctl's JSON.
std::string StatePayload(const sensor::Reading& reading);

}  // namespace kt7604::bridge
