#pragma once
// The bridge's MQTT topics and payloads:
//
//   <prefix>/<line>/<station>/state          the reading as JSON (QoS 1)
//   <prefix>/<line>/<station>/availability   online / offline (retained)
//   <prefix>/bridge/availability             online / offline (retained; the last will)
//   <discovery>/sensor/<unique id>/config    Home Assistant discovery (retained)
//   <discovery>/status                       Home Assistant's own online announcement

#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "sensor/reading.h"

namespace kt7604::bridge {

inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

class Topics {
public:
    explicit Topics(const BrokerConfig& broker)
        : prefix_(broker.topicPrefix), discovery_(broker.discoveryPrefix) {}

    std::string State(const LineConfig& line, const StationConfig& station) const;
    std::string Availability(const LineConfig& line, const StationConfig& station) const;
    std::string BridgeAvailability() const;
    std::string HaStatus() const { return discovery_ + "/status"; }

    // The device of one station: stable across renames, as it rests on line and address.
    static std::string DeviceId(const LineConfig& line, const StationConfig& station);

    struct Discovery {
        std::string topic;
        std::string payload;
    };
    // The five sensor entities of one station, each its own retained config message.
    std::vector<Discovery> DiscoveryFor(const LineConfig& line, const StationConfig& station) const;

private:
    std::string Station(const LineConfig& line, const StationConfig& station) const;

    std::string prefix_;
    std::string discovery_;
};

// The state payload: the reading's JSON without the station (the topic names it), the same
// keys and time format as kt7604ctl's JSON.
std::string StatePayload(const sensor::Reading& reading);

}  // namespace kt7604::bridge
