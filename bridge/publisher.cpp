#include "bridge/publisher.h"

#include "bridge/run_until.h"

namespace kt7604::bridge {
namespace {

// Readings handed to libmosquitto at a time; the rest wait in the queue, in order.
constexpr std::size_t kWindow = 64;
// Drops are logged when they begin and then at most this often while they go on.
constexpr std::chrono::seconds kDropNoteEvery{10};
// Home Assistant's online announcements are answered once they pause this long, and at the
// latest this long after the first, so that a flood of them costs one round of discovery.
constexpr std::chrono::milliseconds kHaQuiet{1000};
constexpr std::chrono::milliseconds kHaLatest{5000};

MqttSettings SettingsFor(const BridgeConfig& config, std::string password) {
    MqttSettings s;
    s.host = config.broker.host;
    s.port = config.broker.port;
    s.clientId = config.broker.clientId;
    s.username = config.broker.username;
    s.password = std::move(password);
    s.tlsCaFile = config.broker.tlsCaFile;
    s.keepaliveS = config.broker.keepaliveS;
    s.reconnectMin = config.broker.reconnectMin;
    s.reconnectMax = config.broker.reconnectMax;
    s.willTopic = Topics(config.broker).BridgeAvailability();
    s.willPayload = kOffline;
    s.maxInflight = static_cast<int>(kWindow) + 32;
    return s;
}

}  // namespace

Publisher::Publisher(const BridgeConfig& config, std::string password, EventLog& log)
    : config_(config),
      log_(log),
      topics_(config.broker),
      queue_(config.broker.queueLimit, kWindow),
      client_(SettingsFor(config, std::move(password)),
              MqttEvents{[this] { OnConnected(); },
                         [this](const std::string& why) { OnDisconnected(why); },
                         [this](int mid) { OnAcknowledged(mid); },
                         [this](const std::string& t, const std::string& p) { OnMessage(t, p); },
                         log.verbose() ? std::function<void(const std::string&)>(
                                             [this](const std::string& l) { log_.Traffic(l); })
                                       : nullptr}) {
    for (const LineConfig& line : config.lines) {
        online_.emplace_back(line.stations.size(), false);
        for (const StationConfig& station : line.stations) {
            availabilityTopics_.insert(topics_.Availability(line, station));
            if (config.broker.discovery) {
                for (const Topics::Discovery& d : topics_.DiscoveryFor(line, station)) {
                    discoveryTopics_.insert(d.topic);
                }
            }
        }
    }
    haSettle_.setSingleShot(true);
    QObject::connect(&haSettle_, &QTimer::timeout, [this] {
        log_.Event("Home Assistant is online (" + std::to_string(haAnnouncements_) +
                   (haAnnouncements_ == 1 ? " announcement" : " announcements") +
                   "): discovery sent again");
        haAnnouncements_ = 0;
        SendDiscovery();
    });
}

void Publisher::Reading(std::size_t line, std::size_t station, const sensor::Reading& reading) {
    const LineConfig& l = config_.lines[line];
    queue_.Push(OutMessage{topics_.State(l, l.stations[station]), StatePayload(reading),
                           SteadyClock::now()});
    NoteDrops();
    Pump();
}

void Publisher::Availability(std::size_t line, std::size_t station, bool online) {
    online_[line][station] = online;
    const LineConfig& l = config_.lines[line];
    SendRetained(topics_.Availability(l, l.stations[station]), online ? kOnline : kOffline);
}

void Publisher::SendRetained(const std::string& topic, const std::string& payload) {
    // While the broker is away this is left out: the next connection sends all the state.
    if (client_.Publish(topic, payload, 1, true)) {
        log_.Traffic("mqtt > " + topic + " " + payload);
    }
}

void Publisher::SendDiscovery() {
    if (!config_.broker.discovery) {
        return;
    }
    for (const LineConfig& l : config_.lines) {
        for (const StationConfig& s : l.stations) {
            for (const Topics::Discovery& d : topics_.DiscoveryFor(l, s)) {
                SendRetained(d.topic, d.payload);
            }
        }
    }
}

void Publisher::OnConnected() {
    log_.Event("broker " + config_.broker.host + ":" + std::to_string(config_.broker.port) +
               (everConnected_ ? ": connected again" : ": connected") +
               (queue_.size() ? ", " + std::to_string(queue_.size()) + " readings to deliver"
                              : std::string()));
    everConnected_ = true;
    SendRetained(topics_.BridgeAvailability(), kOnline);
    if (config_.broker.discovery) {
        client_.Subscribe(topics_.HaStatus(), 1);
    }
    // The broker hands over its retained discovery on subscribing: what this bridge sent for
    // stations it no longer has is found there, whichever start sent it.
    client_.Subscribe(topics_.DiscoveryPattern(), 1);
    SendDiscovery();
    for (std::size_t i = 0; i < config_.lines.size(); ++i) {
        const LineConfig& l = config_.lines[i];
        for (std::size_t j = 0; j < l.stations.size(); ++j) {
            SendRetained(topics_.Availability(l, l.stations[j]),
                         online_[i][j] ? kOnline : kOffline);
        }
    }
    Pump();
}

void Publisher::OnDisconnected(const std::string& why) {
    queue_.ConnectionLost();
    log_.Event("broker " + config_.broker.host + ":" + std::to_string(config_.broker.port) + ": " +
               (everConnected_ ? "lost" : "cannot connect") + " (" + why +
               "); trying again with pauses up to " +
               std::to_string(config_.broker.reconnectMax.count()) +
               " ms; readings are kept meanwhile, up to " + std::to_string(queue_.limit()));
}

void Publisher::OnAcknowledged(int mid) {
    if (queue_.Acknowledged(mid)) {
        Pump();
    }
}

void Publisher::OnMessage(const std::string& topic, const std::string& payload) {
    if (topic == topics_.HaStatus()) {
        if (payload == kOnline && config_.broker.discovery) {
            OnHaOnline();
        }
        return;
    }
    RemoveIfStale(topic, payload);
}

void Publisher::OnHaOnline() {
    const auto now = SteadyClock::now();
    if (haAnnouncements_++ == 0) {
        haFirst_ = now;
    }
    const auto latest = haFirst_ + kHaLatest;
    const auto wait = std::min<SteadyClock::duration>(kHaQuiet, latest - now);
    haSettle_.start(std::max<int>(
        0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count())));
}

void Publisher::RemoveIfStale(const std::string& topic, const std::string& payload) {
    if (discoveryTopics_.contains(topic)) {
        return;
    }
    const std::optional<Topics::Sent> sent = topics_.SentByThisBridge(topic, payload);
    if (!sent) {
        return;
    }
    SendRetained(topic, "");
    if (!sent->availability.empty() && !availabilityTopics_.contains(sent->availability)) {
        SendRetained(sent->availability, "");
    }
    if (removedDevices_.insert(sent->device).second) {
        log_.Event("removed the Home Assistant entities of " +
                   (sent->device.empty() ? topic : sent->device) +
                   ", a station no longer configured");
    }
}

void Publisher::Pump() {
    if (!client_.Connected()) {
        return;
    }
    while (const OutMessage* m = queue_.Front()) {
        const std::optional<int> mid = client_.Publish(m->topic, m->payload, 1, false);
        if (!mid) {
            return;
        }
        log_.Traffic("mqtt > " + m->topic + " " + m->payload);
        queue_.Handed(*mid);
    }
}

void Publisher::NoteDrops() {
    const std::uint64_t dropped = queue_.dropped();
    if (dropped == droppedReported_) {
        return;
    }
    const auto now = SteadyClock::now();
    if (droppedReported_ == 0 || now - lastDropNote_ >= kDropNoteEvery) {
        log_.Event("queue full (" + std::to_string(queue_.limit()) +
                   " readings): the oldest are dropped, " + std::to_string(dropped) + " so far");
        droppedReported_ = dropped;
        lastDropNote_ = now;
    }
}

void Publisher::Stop(std::chrono::milliseconds flush) {
    if (client_.Connected()) {
        for (std::size_t i = 0; i < config_.lines.size(); ++i) {
            for (std::size_t j = 0; j < online_[i].size(); ++j) {
                Availability(i, j, false);
            }
        }
        SendRetained(topics_.BridgeAvailability(), kOffline);
        RunUntil(
            [this] {
                return !client_.Connected() || (queue_.size() == 0 && client_.InFlight() == 0);
            },
            flush);
    }
    if (queue_.dropped() > 0 || queue_.size() > 0) {
        log_.Event("stopping: " + std::to_string(queue_.dropped()) + " readings dropped, " +
                   std::to_string(queue_.size()) + " not delivered");
    }
    client_.Stop();
}

}  // namespace kt7604::bridge
