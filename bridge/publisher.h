#pragma once
// Everything the bridge sends to the broker, and in which order. Readings go through the
// bounded queue (QoS 1, in order, kept while the broker is away); the retained messages
// (bridge and station availability, Home Assistant discovery) are state, sent again in full
// on every connection, so that a broker restarted without its store learns it anew.

#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/claim_look.h"
#include "bridge/event_log.h"
#include "bridge/line_schedule.h"
#include "bridge/mqtt_client.h"
#include "bridge/reading_queue.h"
#include "bridge/reading_sink.h"
#include "bridge/spool.h"
#include "bridge/topics.h"
#include "sensor/reading.h"
#include "toolkit/growing_pause.h"

namespace kt7604::bridge {

class Publisher : public ReadingSink {
public:
    Publisher(const BridgeConfig& config, std::string password, EventLog& log);

    // Sets up the MQTT client and opens the spool, whose readings then wait first in the queue.
    bool Setup(std::string& error);
    // Looks at the claims on the broker first (claim_look.h); connects once the prefix is
    // found free, and tries the look again after a growing pause while the broker is away.
    void Start();
    // Called once when a live bridge holds this bridge's prefix or one that overlaps it: the
    // bridge must not run. Nothing was published, removed or taken over.
    void OnRefused(std::function<void(const std::string& why)> refused) {
        refused_ = std::move(refused);
    }

    void Reading(std::size_t line, std::size_t station, const sensor::Reading& reading) override;
    void Availability(std::size_t line, std::size_t station, bool online) override;
    void Parameter(std::size_t line, std::size_t station, int row, std::uint16_t value) override;
    void CommandDone(std::size_t line, std::size_t station, const CommandResult& result) override;
    void Health(std::size_t line, std::size_t station, const StationHealth& health) override;
    void LineChanged(std::size_t line, LineState state) override;

    // Where a checked command goes: the line poller of its line.
    using CommandSink = std::function<void(std::size_t line, std::size_t station, int row,
                                           std::uint16_t value, std::string asked)>;
    void OnCommand(CommandSink sink) { command_ = std::move(sink); }

    // Every station offline and the bridge offline, then the queue delivered while the broker
    // takes it, at most `flush`, what is left saved in the spool, and the session closed.
    // Returns the readings this run lost: dropped by the bound, refused, or undelivered with
    // no spool to keep them.
    std::uint64_t Stop(std::chrono::milliseconds flush);

    const ReadingQueue& queue() const { return queue_; }
    const Spool* spool() const { return spool_.get(); }
    bool connected() const { return client_.Connected(); }

private:
    void OnConnected();
    void OnDisconnected(const std::string& why);
    void OnAcknowledged(int mid);
    void OnMessage(const std::string& topic, const std::string& payload, bool retained);
    void Look();
    void OnLooked(const LookOutcome& outcome);
    // A message on a command topic of a station's row: checked, refused or handed on.
    void OnCommandMessage(std::size_t line, std::size_t station, int row,
                          const std::string& payload, bool retained);
    void Result(std::size_t line, std::size_t station, const CommandResult& result);
    void SendBridgeHealth();
    // A message that is state and goes again on the next connection, or one that is news now
    // and is lost with the connection (a command's result): not in the reading queue either way.
    void Send(const std::string& topic, const std::string& payload, bool retain);
    void SendRetained(const std::string& topic, const std::string& payload);
    void SendDiscovery();
    // Home Assistant said it is online: discovery goes again once the announcements stop.
    void OnHaOnline();
    // A retained discovery message of this bridge's that no configured station owns any more
    // (a station or line taken out of the file) is removed, with its station's availability.
    void RemoveIfStale(const std::string& topic, const std::string& payload);
    void Pump();
    void NoteDrops();
    void SaveSpool(bool last = false);

    const BridgeConfig& config_;
    EventLog& log_;
    Topics topics_;
    ReadingQueue queue_;
    std::unique_ptr<Spool> spool_;
    QTimer saveTimer_;
    QTimer noteTimer_;  // the acknowledgements of one round of the loop written together
    MqttClient client_;
    Claim claim_;  // this bridge's, as its claim message names it
    std::unique_ptr<ClaimLook> look_;
    toolkit::GrowingPause lookPause_;
    QTimer lookRetry_;
    bool lookFailSaid_ = false;
    std::function<void(const std::string&)> refused_;
    std::set<int> retainedInFlight_;
    std::vector<std::vector<bool>> online_;
    // What was read of each station's rows, and its health, as last published.
    using Rows = std::array<std::optional<std::uint16_t>, sensor::kParameterRows>;
    std::vector<std::vector<Rows>> rows_;
    std::vector<std::vector<std::optional<StationHealth>>> health_;
    BridgeHealth bridgeHealth_;
    std::optional<BridgeHealth> bridgeHealthSent_;
    QTimer healthTimer_;
    struct RowOf {
        std::size_t line;
        std::size_t station;
        int row;
    };
    std::map<std::string, RowOf> commandTopics_;  // each row's command topic, writable or not
    CommandSink command_;
    std::set<std::string> discoveryTopics_;     // what the configuration publishes now
    std::set<std::string> availabilityTopics_;  // of the configured stations
    std::set<std::string> removedDevices_;
    QTimer haSettle_;
    SteadyClock::time_point haFirst_{};
    std::uint64_t haAnnouncements_ = 0;
    bool everConnected_ = false;
    std::uint64_t droppedReported_ = 0;
    SteadyClock::time_point lastDropNote_{};
};

}  // namespace kt7604::bridge
