#include "bridge/publisher.h"

#include "bridge/run_until.h"
#include "platform/process_alive.h"

namespace kt7604::bridge {
namespace {

// Readings handed to libmosquitto at a time; the rest wait in the queue, in order.
constexpr std::size_t kWindow = 64;
// Drops are logged when they begin and then at most this often while they go on.
constexpr std::chrono::seconds kDropNoteEvery{10};
// The spool is brought up to the queue this often: a crash loses at most this much.
constexpr std::chrono::milliseconds kSaveEvery{1000};
// Home Assistant's online announcements are answered once they pause this long, and at the
// latest this long after the first, so that a flood of them costs one round of discovery.
constexpr std::chrono::milliseconds kHaQuiet{1000};
constexpr std::chrono::milliseconds kHaLatest{5000};
// How long a bridge that may hold an overlapping prefix has to answer the look's question.
constexpr std::chrono::milliseconds kClaimAnswerWait{2000};

MqttSettings SettingsFor(const BridgeConfig& config, std::string password) {
    MqttSettings s;
    s.host = config.broker.host;
    s.port = config.broker.port;
    s.clientId = config.broker.clientId;
    s.username = config.broker.username;
    s.password = std::move(password);
    s.tlsCaFile = config.broker.tlsCaFile;
    s.tlsCertFile = config.broker.tlsCertFile;
    s.tlsKeyFile = config.broker.tlsKeyFile;
    s.tlsVersion = config.broker.tlsVersion;
    s.keepaliveS = config.broker.keepaliveS;
    s.reconnectMin = config.broker.reconnectMin;
    s.reconnectMax = config.broker.reconnectMax;
    s.connectTimeout = config.broker.connectTimeout;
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
      queue_(config.broker.queueLimit, kWindow, config.broker.queueMaxBytes),
      client_(SettingsFor(config, std::move(password)),
              MqttEvents{[this] { OnConnected(); },
                         [this](const std::string& why) { OnDisconnected(why); },
                         [this](int mid) { OnAcknowledged(mid); },
                         [this](const std::string& t, const std::string& p, bool retained) {
                             OnMessage(t, p, retained);
                         },
                         log.verbose() ? std::function<void(const std::string&)>(
                                             [this](const std::string& l) { log_.Traffic(l); })
                                       : nullptr,
                         nullptr}),
      claim_{config.broker.clientId, ThisHost(), platform::ThisProcess()},
      lookPause_({config.broker.reconnectMin, config.broker.reconnectMax, 0.25}) {
    lookRetry_.setSingleShot(true);
    QObject::connect(&lookRetry_, &QTimer::timeout, [this] { Look(); });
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
    saveTimer_.setInterval(kSaveEvery);
    saveTimer_.setTimerType(Qt::PreciseTimer);  // a coarse one may come 5 % late
    QObject::connect(&saveTimer_, &QTimer::timeout, &saveTimer_, [this] { SaveSpool(); });
    noteTimer_.setSingleShot(true);
    QObject::connect(&noteTimer_, &QTimer::timeout, &noteTimer_, [this] {
        if (const auto note = spool_->WriteNotes()) {
            log_.Event(*note);
        }
    });
}

bool Publisher::Setup(std::string& error) {
    if (!client_.Setup(error)) {
        return false;
    }
    if (config_.broker.spool) {
        const std::filesystem::path dir = config_.broker.spoolDir.empty()
                                              ? DefaultSpoolDirectory()
                                              : std::filesystem::path(config_.broker.spoolDir);
        spool_ = std::make_unique<Spool>(SpoolPath(dir, config_.broker.topicPrefix));
        for (const std::string& note : spool_->Open(queue_)) {
            log_.Event(note);
        }
    }
    return true;
}

void Publisher::Start() {
    if (spool_) {
        saveTimer_.start();
    }
    Look();
}

void Publisher::Look() {
    look_ = std::make_unique<ClaimLook>(client_.settings(), config_.broker.topicPrefix, claim_,
                                        kClaimAnswerWait, &ProcessRunsHere,
                                        [this](const LookOutcome& o) { OnLooked(o); });
    std::string error;
    if (!look_->Start(error)) {
        OnLooked({LookOutcome::Kind::Failed, error, {}});
    }
}

void Publisher::OnLooked(const LookOutcome& outcome) {
    // The look's session is over: it goes once this call returns to the loop.
    look_.release()->deleteLater();
    const std::string broker =
        "broker " + config_.broker.host + ":" + std::to_string(config_.broker.port);
    switch (outcome.kind) {
        case LookOutcome::Kind::Free:
            for (const std::string& note : outcome.notes) {
                log_.Event(note);
            }
            client_.Start();
            return;
        case LookOutcome::Kind::Refused:
            log_.Error(broker + ": " + outcome.text + "; this bridge does not start");
            if (refused_) {
                refused_(outcome.text);
            }
            return;
        case LookOutcome::Kind::Failed: {
            const auto pause = lookPause_.Next();
            if (!lookFailSaid_) {
                log_.Warning(broker + ": cannot connect (" + outcome.text +
                             "); trying again with pauses up to " +
                             std::to_string(config_.broker.reconnectMax.count()) +
                             " ms; readings are kept meanwhile, up to " +
                             std::to_string(queue_.limit()));
                lookFailSaid_ = true;
            }
            lookRetry_.start(static_cast<int>(pause.count()));
            return;
        }
    }
}

void Publisher::SaveSpool(bool last) {
    if (spool_) {
        if (const auto note = spool_->Save(queue_, SteadyClock::now(), last)) {
            log_.Event(*note);
        }
    }
}

void Publisher::Reading(std::size_t line, std::size_t station, const sensor::Reading& reading) {
    const LineConfig& l = config_.lines[line];
    queue_.Push(OutMessage{topics_.State(l, l.stations[station]), StatePayload(reading)});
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
    const MqttClient::Handover h = client_.Publish(topic, payload, 1, true);
    if (h.mid) {
        retainedInFlight_.insert(*h.mid);
        log_.Traffic("mqtt > " + topic + " " + payload);
    } else if (!h.refused.empty()) {
        log_.Event("mqtt: " + topic + " is refused (" + h.refused + ")");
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
    queue_.Connected();
    retainedInFlight_.clear();
    SendRetained(ClaimTopic(config_.broker.topicPrefix), ClaimPayload(claim_));
    client_.Subscribe(WhoTopic(config_.broker.topicPrefix), 1);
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
    const std::optional<OutMessage> refused = queue_.ConnectionLost();
    retainedInFlight_.clear();
    if (refused) {
        log_.Event("broker " + config_.broker.host + ":" + std::to_string(config_.broker.port) +
                   ": closed the connection each time the reading on " + refused->topic +
                   " was sent alone: it refuses it, so it is dropped (" +
                   std::to_string(queue_.refused()) + " refused so far)");
    }
    log_.Warning("broker " + config_.broker.host + ":" + std::to_string(config_.broker.port) +
                 ": " + (everConnected_ ? "lost" : "cannot connect") + " (" + why +
                 "); trying again with pauses up to " +
                 std::to_string(config_.broker.reconnectMax.count()) +
                 " ms; readings are kept meanwhile, up to " + std::to_string(queue_.limit()));
}

void Publisher::OnAcknowledged(int mid) {
    if (retainedInFlight_.erase(mid) > 0) {
        Pump();
    } else if (queue_.Acknowledged(mid)) {
        // A reading replayed from the spool is noted there as soon as the loop is free.
        if (spool_ && !noteTimer_.isActive()) {
            noteTimer_.start(0);
        }
        Pump();
    }
}

void Publisher::OnMessage(const std::string& topic, const std::string& payload, bool retained) {
    if (topic == WhoTopic(config_.broker.topicPrefix)) {
        // Another bridge about to start on an overlapping prefix asks whether this one lives.
        const std::optional<Claim> asker = ParseClaim(payload);
        log_.Event("a bridge" +
                   (asker ? " (" + asker->clientId + " on " + asker->host + ")" : std::string()) +
                   " asks who holds topic prefix '" + config_.broker.topicPrefix +
                   "': this one answers");
        const MqttClient::Handover h =
            client_.Publish(HereTopic(config_.broker.topicPrefix), ClaimPayload(claim_), 1, false);
        if (h.mid) {
            retainedInFlight_.insert(*h.mid);
        }
        return;
    }
    if (topic == topics_.HaStatus()) {
        if (payload == kOnline && config_.broker.discovery) {
            OnHaOnline();
        }
        return;
    }
    // Only what the broker keeps is a configuration: a look-alike sent in passing removes
    // nothing.
    if (retained) {
        RemoveIfStale(topic, payload);
    }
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
    // A reading on probation goes alone, after everything else of the connection is answered,
    // so that a connection it dies with can only have died of it.
    if (!client_.Connected() || (queue_.probing() && !retainedInFlight_.empty())) {
        return;
    }
    while (const OutMessage* m = queue_.Front()) {
        const MqttClient::Handover h = client_.Publish(m->topic, m->payload, 1, false);
        if (h.mid) {
            log_.Traffic("mqtt > " + m->topic + " " + m->payload);
            queue_.Handed(*h.mid);
        } else if (!h.refused.empty()) {
            // Only a lost connection holds the queue: a message refused for itself goes.
            log_.Event("mqtt: the reading on " + m->topic + " is refused (" + h.refused +
                       "): dropped, " + std::to_string(queue_.refused() + 1) + " refused so far");
            queue_.Refused();
        } else {
            return;
        }
    }
}

void Publisher::NoteDrops() {
    const std::uint64_t dropped = queue_.dropped();
    if (dropped == droppedReported_) {
        return;
    }
    const auto now = SteadyClock::now();
    if (droppedReported_ == 0 || now - lastDropNote_ >= kDropNoteEvery) {
        log_.Warning("queue full (" + std::to_string(queue_.limit()) +
                     " readings): the oldest are dropped, " + std::to_string(dropped) + " so far");
        droppedReported_ = dropped;
        lastDropNote_ = now;
    }
}

std::uint64_t Publisher::Stop(std::chrono::milliseconds flush) {
    if (client_.Connected()) {
        for (std::size_t i = 0; i < config_.lines.size(); ++i) {
            for (std::size_t j = 0; j < online_[i].size(); ++j) {
                Availability(i, j, false);
            }
        }
        SendRetained(topics_.BridgeAvailability(), kOffline);
        SendRetained(ClaimTopic(config_.broker.topicPrefix), "");
        RunUntil(
            [this] {
                return !client_.Connected() || (queue_.size() == 0 && client_.InFlight() == 0);
            },
            flush);
    }
    saveTimer_.stop();
    noteTimer_.stop();
    SaveSpool(true);
    const bool kept = spool_ && spool_->saved();
    const std::uint64_t lost = queue_.dropped() + queue_.refused() +
                               (kept ? 0 : static_cast<std::uint64_t>(queue_.size()));
    if (lost > 0) {
        log_.Event("stopping: " + std::to_string(queue_.dropped()) +
                   " readings dropped by the bound, " + std::to_string(queue_.refused()) +
                   " refused, " + std::to_string(kept ? 0 : queue_.size()) +
                   " undelivered and not kept: " + std::to_string(lost) +
                   " readings lost in this run");
    }
    if (kept && !queue_.empty()) {
        log_.Event("stopping: " + std::to_string(queue_.size()) +
                   " readings not yet delivered are kept in " + spool_->path().string() +
                   " for the next start");
    }
    client_.Stop();
    return lost;
}

}  // namespace kt7604::bridge
