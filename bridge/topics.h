#pragma once
// The bridge's MQTT topics and payloads:
//
//   <prefix>/<line>/<station>/state          the reading as JSON (QoS 1)
//   <prefix>/<line>/<station>/availability   online / offline (retained)
//   <prefix>/bridge/availability             online / offline (retained; the last will)
//   <discovery>/sensor/<unique id>/config    Home Assistant discovery (retained)
//   <discovery>/status                       Home Assistant's own online announcement

#include <optional>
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
        : prefix_(broker.topicPrefix),
          discovery_(broker.discoveryPrefix),
          site_(broker.siteId),
          manufacturer_(broker.manufacturer) {}

    std::string State(const LineConfig& line, const StationConfig& station) const;
    std::string Availability(const LineConfig& line, const StationConfig& station) const;
    std::string BridgeAvailability() const;
    std::string HaStatus() const { return discovery_ + "/status"; }
    // Every sensor's discovery topic, this bridge's and others'.
    std::string DiscoveryPattern() const { return discovery_ + "/sensor/+/config"; }

    // The device of one station: stable across renames, as it rests on the site, the line and
    // the address; another bridge's devices differ by their site.
    std::string DeviceId(const LineConfig& line, const StationConfig& station) const;

    struct Discovery {
        std::string topic;
        std::string payload;
    };
    // The five sensor entities of one station, each its own retained config message.
    std::vector<Discovery> DiscoveryFor(const LineConfig& line, const StationConfig& station) const;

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

    std::string prefix_;
    std::string discovery_;
    std::string site_;
    std::string manufacturer_;
};

// The state payload: the reading's JSON without the station (the topic names it), the same
// keys and time format as kt7604ctl's JSON.
std::string StatePayload(const sensor::Reading& reading);

}  // namespace kt7604::bridge
