/*
 * Carries readings, station state and commands between the configured lines and the broker. Setup
 * comes first, then Start, which looks for other bridges on the prefix; the MQTT client connects
 * only once that look finds it free. Readings pass through a bounded queue, optionally backed by a
 * spool on disk, and Pump hands them over in order, whereas state goes out directly and is
 * remembered here so that OnConnected can send it again. Commands come in through OnMessage, are
 * checked, and go to command_; their outcome returns through CommandDone. Stop announces the end,
 * waits for deliveries and counts what was lost.
 */
#include "bridge/publisher.h"

#include "bridge/run_until.h"
#include "platform/process_alive.h"
#include "sensor/parameters.h"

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
// The bridge's queue and spool are looked at this often, and published when they changed.
constexpr std::chrono::milliseconds kBridgeHealthEvery{10'000};
// How long a bridge that may hold an overlapping prefix has to answer the look's question.
constexpr std::chrono::milliseconds kClaimAnswerWait{2000};

// The last will says on the bridge's availability topic what Stop says there itself, so a bridge
// that dies and one that ends look alike to subscribers. The limit of 64 + 32 = 96 messages in
// flight leaves room for state beside a full window of readings.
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
    for (std::size_t i = 0; i < config.lines.size(); ++i) {
        const LineConfig& line = config.lines[i];
        // The outer index is the line and the inner one the station, in the configuration's order;
        // online_, rows_ and health_ share it, and so do the line and station arguments of the
        // public methods.
        online_.emplace_back(line.stations.size(), false);
        rows_.emplace_back(line.stations.size());
        health_.emplace_back(line.stations.size());
        bridgeHealth_.lines.push_back(LineState::Closed);
        for (std::size_t j = 0; j < line.stations.size(); ++j) {
            const StationConfig& station = line.stations[j];
            // Gathered whether or not discovery is on: RemoveIfStale must not clear the
            // availability of a station that is still configured.
            availabilityTopics_.insert(topics_.Availability(line, station));
            if (config.broker.discovery) {
                for (const Topics::Discovery& d : topics_.DiscoveryFor(line, station)) {
                    discoveryTopics_.insert(d.topic);
                }
            }
            if (!station.writable.empty()) {
                // Every row gets an entry, not just the writable ones, so that a command for
                // another row is answered with a refusal that gives the reason instead of being
                // ignored.
                for (int row = 0; row < sensor::kParameterRows; ++row) {
                    commandTopics_[topics_.ParameterSet(line, station, row)] = {i, j, row};
                }
            }
        }
    }
    if (config.broker.discovery) {
        for (const Topics::Discovery& d : topics_.BridgeDiscovery(config.lines)) {
            discoveryTopics_.insert(d.topic);
        }
    }
    healthTimer_.setInterval(kBridgeHealthEvery);
    QObject::connect(&healthTimer_, &QTimer::timeout, &healthTimer_,
                     [this] { SendBridgeHealth(); });
    haSettle_.setSingleShot(true);
    haSettle_.setTimerType(Qt::PreciseTimer);  // a coarse one may answer 5 % before the second
    QObject::connect(&haSettle_, &QTimer::timeout, [this] {
        log_.Event("Home Assistant is online (" + std::to_string(haAnnouncements_) +
                   (haAnnouncements_ == 1 ? " announcement" : " announcements") +
                   "): discovery sent again");
        // Back to zero, so that the next announcement opens a new round with its own latest time.
        haAnnouncements_ = 0;
        SendDiscovery();
    });
    saveTimer_.setInterval(kSaveEvery);
    saveTimer_.setTimerType(Qt::PreciseTimer);  // a coarse one may come 5 % late
    QObject::connect(&saveTimer_, &QTimer::timeout, &saveTimer_, [this] { SaveSpool(); });
    noteTimer_.setSingleShot(true);
    QObject::connect(&noteTimer_, &QTimer::timeout, &noteTimer_, [this] {
        // The spool needs no test here, because OnAcknowledged starts this timer only when there
        // is one.
        if (const auto note = spool_->WriteNotes()) {
            log_.Event(*note);
        }
    });
}

// The client is set up first, so settings that libmosquitto refuses end the start before the spool
// is opened.
bool Publisher::Setup(std::string& error) {
    if (!client_.Setup(error)) {
        return false;
    }
    if (config_.broker.spool) {
        const std::filesystem::path dir = config_.broker.spoolDir.empty()
                                              ? DefaultSpoolDirectory()
                                              : std::filesystem::path(config_.broker.spoolDir);
        spool_ = std::make_unique<Spool>(SpoolPath(dir, config_.broker.topicPrefix));
        // The queue is handed to the spool here, before Start, so what an earlier run left behind
        // is dealt with before any reading of this run is pushed.
        for (const std::string& note : spool_->Open(queue_)) {
            log_.Event(note);
        }
    }
    return true;
}

// The timers run from the beginning, not from the first connection: readings pile up while the
// look is retried, and they need saving meanwhile.
void Publisher::Start() {
    if (spool_) {
        saveTimer_.start();
    }
    healthTimer_.start();
    Look();
}

// Runs again after each failed look, every time with a new session. The look borrows the client's
// settings, and its outcome arrives in OnLooked.
void Publisher::Look() {
    look_ = std::make_unique<ClaimLook>(client_.settings(), config_.broker.topicPrefix, claim_,
                                        kClaimAnswerWait, &ProcessRunsHere,
                                        [this](const LookOutcome& o) { OnLooked(o); });
    std::string error;
    if (!look_->Start(error)) {
        // A look that cannot even start takes the same way as one that fails later, and so gets
        // the same pause and retry.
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
            // A refusal is final: neither the retry timer nor the client is started, and the owner
            // learns of it through refused_.
            if (refused_) {
                refused_(outcome.text);
            }
            return;
        case LookOutcome::Kind::Failed: {
            const auto pause = lookPause_.Next();
            // Only the first failure is logged, but the pause is drawn each time, so it goes on
            // growing while the log stays quiet.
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

// The periodic timer calls this without `last`; Stop passes true for the save that closes the run.
void Publisher::SaveSpool(bool last) {
    if (spool_) {
        if (const auto note = spool_->Save(queue_, SteadyClock::now(), last)) {
            log_.Event(*note);
        }
    }
}

// A reading goes through the queue even when the broker is connected, which keeps it behind those
// already waiting. Drops are looked at right after the push, since the push is what can overflow
// the bound.
void Publisher::Reading(std::size_t line, std::size_t station, const sensor::Reading& reading) {
    const LineConfig& l = config_.lines[line];
    queue_.Push(OutMessage{topics_.State(l, l.stations[station]), StatePayload(reading)});
    NoteDrops();
    Pump();
}

void Publisher::Availability(std::size_t line, std::size_t station, bool online) {
    // Remembered before it is sent: with the broker away the send does nothing, and OnConnected
    // publishes from this value.
    online_[line][station] = online;
    const LineConfig& l = config_.lines[line];
    SendRetained(topics_.Availability(l, l.stations[station]), online ? kOnline : kOffline);
}

void Publisher::SendRetained(const std::string& topic, const std::string& payload) {
    Send(topic, payload, true);
}

void Publisher::Send(const std::string& topic, const std::string& payload, bool retain) {
    // While the broker is away this is left out: the next connection sends all the state.
    const MqttClient::Handover h = client_.Publish(topic, payload, 1, retain);
    if (h.mid) {
        // Holds the ids of what goes out beside the queue, retained or not, so that OnAcknowledged
        // can tell them from readings and Pump knows when they are all answered.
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
    for (const Topics::Discovery& d : topics_.BridgeDiscovery(config_.lines)) {
        SendRetained(d.topic, d.payload);
    }
}

// Rebuilds on the broker everything that subscribers should find there, since changes made during
// an outage were not sent. The claim goes out before the bridge's availability, so that a look
// which sees this prefix online can also tell whose it is. Readings come last, after the state.
void Publisher::OnConnected() {
    log_.Event("broker " + config_.broker.host + ":" + std::to_string(config_.broker.port) +
               (everConnected_ ? ": connected again" : ": connected") +
               (queue_.size() ? ", " + std::to_string(queue_.size()) + " readings to deliver"
                              : std::string()));
    // Set after the line above has used it: the first connection reads "connected", later ones
    // "connected again". OnDisconnected chooses between "lost" and "cannot connect" by the same
    // flag.
    everConnected_ = true;
    queue_.Connected();
    // Message ids belong to the connection that is gone; kept, they could be mistaken for new ones
    // or hold back a reading on probation.
    retainedInFlight_.clear();
    SendRetained(ClaimTopic(config_.broker.topicPrefix), ClaimPayload(claim_));
    client_.Subscribe(WhoTopic(config_.broker.topicPrefix), 1);
    SendRetained(topics_.BridgeAvailability(), kOnline);
    if (config_.broker.discovery) {
        client_.Subscribe(topics_.HaStatus(), 1);
    }
    // The broker hands over its retained discovery on subscribing: what this bridge sent for
    // stations it no longer has is found there, whichever start sent it.
    for (const std::string& pattern : topics_.DiscoveryPatterns()) {
        client_.Subscribe(pattern, 1);
    }
    SendDiscovery();
    for (std::size_t i = 0; i < config_.lines.size(); ++i) {
        const LineConfig& l = config_.lines[i];
        for (std::size_t j = 0; j < l.stations.size(); ++j) {
            const StationConfig& s = l.stations[j];
            // A station that has not reported yet is false here and goes out as offline, which
            // replaces an "online" retained from an earlier run.
            SendRetained(topics_.Availability(l, s), online_[i][j] ? kOnline : kOffline);
            if (health_[i][j]) {
                SendRetained(topics_.Health(l, s), HealthPayload(*health_[i][j]));
            }
            for (int row = 0; row < sensor::kParameterRows; ++row) {
                // Rows not read yet are left out, so the broker keeps whatever value it has for
                // them.
                if (const auto& v = rows_[i][j][static_cast<std::size_t>(row)]) {
                    SendRetained(topics_.Parameter(l, s, row), sensor::FormatParameter(row, *v));
                }
            }
            // Only the command topics of the rows it may set: nothing else of the station's is
            // ever taken from the broker. A command left retained there comes now, flagged so,
            // and is not carried out.
            if (!s.writable.empty()) {
                client_.Subscribe(topics_.ParameterSetPattern(l, s), 1);
            }
        }
    }
    // SendBridgeHealth skips a state equal to the last one sent; forgetting that one makes it
    // publish on every connection.
    bridgeHealthSent_.reset();
    SendBridgeHealth();
    Pump();
}

void Publisher::OnDisconnected(const std::string& why) {
    // The queue judges the loss: it returns a reading only when it gives that reading up as the
    // cause. The other unacknowledged ones are the queue's to send again.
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

// An id is looked for among the state messages first and then in the queue; one found in neither
// changes nothing. Both finds pump: a reading on probation may have waited for the last state
// message, and an acknowledged reading makes room in the window.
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

// The order of the tests matters. Exact topics come first, then the known command topics, so that
// only a "/set" without an entry is reported as naming no row; what remains is weighed as a
// leftover discovery message.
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
            // Noted like other messages beside the queue, so a reading on probation waits for this
            // answer to be acknowledged as well.
            retainedInFlight_.insert(*h.mid);
        }
        return;
    }
    if (topic == topics_.HaStatus()) {
        // Any other payload, such as the one for going offline, needs no action.
        if (payload == kOnline && config_.broker.discovery) {
            OnHaOnline();
        }
        return;
    }
    if (const auto it = commandTopics_.find(topic); it != commandTopics_.end()) {
        OnCommandMessage(it->second.line, it->second.station, it->second.row, payload, retained);
        return;
    }
    if (topic.ends_with("/set")) {
        log_.Event("mqtt: " + topic + " names no parameter row (0.." +
                   std::to_string(sensor::kParameterRows - 1) + "): ignored");
        return;
    }
    // Only what the broker keeps is a configuration: a look-alike sent in passing removes
    // nothing.
    if (retained) {
        RemoveIfStale(topic, payload);
    }
}

// Ends in one of three ways: a retained command is turned away, one that fails the check gets a
// result with the reason, and a good one is passed on. Only the last gets its result later,
// through CommandDone.
void Publisher::OnCommandMessage(std::size_t line, std::size_t station, int row,
                                 const std::string& payload, bool retained) {
    const LineConfig& l = config_.lines[line];
    const StationConfig& s = l.stations[station];
    const std::string topic = topics_.ParameterSet(l, s, row);
    if (retained) {
        // Left on the broker by someone, at some time: carried out, it would be carried out
        // again at every connection. An empty one is how it is taken away.
        if (!payload.empty()) {
            log_.Event("mqtt: the command retained on " + topic +
                       " is not carried out: only a command sent while the bridge is connected "
                       "counts (remove it with an empty retained message)");
            Result(line, station,
                   {row, false, payload, std::nullopt,
                    "a retained command is never carried out: send it without retain",
                    sensor::Clock::now()});
        }
        return;
    }
    const auto checked = CheckParameterCommand(s, row, payload);
    if (const auto* why = std::get_if<std::string>(&checked)) {
        log_.Event("station " + l.name + "/" + s.topic + " (" + std::to_string(s.address) +
                   "): command for row " + std::to_string(row) + " refused: " + *why);
        Result(line, station, {row, false, payload, std::nullopt, *why, sensor::Clock::now()});
        return;
    }
    // What is passed on is the register value, not the typed number; the payload goes along so
    // that the final result can repeat what was asked.
    if (command_) {
        command_(line, station, row, std::get<std::uint16_t>(checked), payload);
    }
}

void Publisher::Result(std::size_t line, std::size_t station, const CommandResult& result) {
    const LineConfig& l = config_.lines[line];
    // Not retained: a result answers one command, and a later subscriber would take it for news.
    Send(topics_.ParameterResult(l, l.stations[station], result.row), CommandResultPayload(result),
         false);
}

void Publisher::CommandDone(std::size_t line, std::size_t station, const CommandResult& result) {
    Result(line, station, result);
}

void Publisher::Parameter(std::size_t line, std::size_t station, int row, std::uint16_t value) {
    std::optional<std::uint16_t>& held = rows_[line][station][static_cast<std::size_t>(row)];
    // An unset value equals no number, so the first reading of a row is always published, even a
    // zero; after that only changes are.
    if (held == value) {
        return;
    }
    held = value;
    const LineConfig& l = config_.lines[line];
    SendRetained(topics_.Parameter(l, l.stations[station], row),
                 sensor::FormatParameter(row, value));
}

void Publisher::Health(std::size_t line, std::size_t station, const StationHealth& health) {
    // Kept for OnConnected, which sends only the stations whose health has been set.
    health_[line][station] = health;
    const LineConfig& l = config_.lines[line];
    SendRetained(topics_.Health(l, l.stations[station]), HealthPayload(health));
}

void Publisher::LineChanged(std::size_t line, LineState state) {
    bridgeHealth_.lines[line] = state;
    SendBridgeHealth();
}

// Called by the timer, by each change of a line and on connecting. The queue and spool figures are
// taken fresh each time, and the comparison with the last state sent keeps an idle bridge from
// repeating itself every ten seconds.
void Publisher::SendBridgeHealth() {
    bridgeHealth_.queue = queue_.waiting();
    bridgeHealth_.spoolBytes = spool_ ? spool_->fileBytes() : 0;
    // The connection is tested before the state is noted as sent; otherwise a change during an
    // outage would count as published.
    if (!client_.Connected() || bridgeHealthSent_ == bridgeHealth_) {
        return;
    }
    bridgeHealthSent_ = bridgeHealth_;
    SendRetained(topics_.BridgeHealth(), BridgeHealthPayload(bridgeHealth_, config_.lines));
}

// Each announcement restarts the single-shot timer, but never beyond five seconds after the first.
// With one at 0 s and another at 4.5 s, the quiet second would end at 5.5 s; only 0.5 s is left to
// the limit, so discovery goes out at 5 s.
void Publisher::OnHaOnline() {
    const auto now = SteadyClock::now();
    if (haAnnouncements_++ == 0) {
        haFirst_ = now;
    }
    const auto latest = haFirst_ + kHaLatest;
    const auto wait = std::min<SteadyClock::duration>(kHaQuiet, latest - now);
    // Should the loop come round after the limit has passed, the wait is negative; it becomes 0
    // and the timer fires at once.
    haSettle_.start(std::max<int>(
        0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count())));
}

// A topic this configuration still uses stays, and so does anything SentByThisBridge does not
// recognise, since other programs may publish under the same patterns. With discovery off
// discoveryTopics_ is empty, so everything recognised goes.
void Publisher::RemoveIfStale(const std::string& topic, const std::string& payload) {
    if (discoveryTopics_.contains(topic)) {
        return;
    }
    const std::optional<Topics::Sent> sent = topics_.SentByThisBridge(topic, payload);
    if (!sent) {
        return;
    }
    // An empty retained message makes the broker forget the one it holds on that topic.
    SendRetained(topic, "");
    // Cleared only when no configured station uses it: an old entity of a station that remains can
    // name the same availability topic.
    if (!sent->availability.empty() && !availabilityTopics_.contains(sent->availability)) {
        SendRetained(sent->availability, "");
    }
    // A device may have several entities, each with a message of its own; the set limits the log
    // to one line per device.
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
    // Runs until the queue offers nothing more or the connection fails. Each pass must end in
    // Handed, Refused or a return, since otherwise Front would offer the same reading again.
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
    // Equal totals mean nothing was dropped since the last note. While a note is held back
    // droppedReported_ stays behind, so the next one includes those drops: 1 at 0 s is logged, 20
    // at 4 s is not, 50 at 10 s reads "50 so far".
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

// Returns how many readings this run lost. The order matters: announcements first, then the wait
// that lets them and the queue drain, then the last save, and the disconnect at the end.
std::uint64_t Publisher::Stop(std::chrono::milliseconds flush) {
    if (client_.Connected()) {
        for (std::size_t i = 0; i < config_.lines.size(); ++i) {
            for (std::size_t j = 0; j < online_[i].size(); ++j) {
                // A clean disconnect keeps the broker from sending the last will, so the stations
                // and the bridge have to be declared offline here. The call also updates online_,
                // from which a reconnection during the wait would publish.
                Availability(i, j, false);
            }
        }
        SendRetained(topics_.BridgeAvailability(), kOffline);
        // Takes the retained claim away, so the next bridge to look at this prefix finds none.
        SendRetained(ClaimTopic(config_.broker.topicPrefix), "");
        RunUntil(
            [this] {
                // An empty queue covers the readings, and InFlight also the state messages just
                // sent. A connection lost meanwhile ends the wait early, as nothing more would be
                // acknowledged before a reconnection.
                return !client_.Connected() || (queue_.size() == 0 && client_.InFlight() == 0);
            },
            flush);
    }
    // Stopped before the closing save, so that no periodic save or note follows it.
    saveTimer_.stop();
    noteTimer_.stop();
    SaveSpool(true);
    const bool kept = spool_ && spool_->saved();
    // What is still queued counts as lost only if the spool did not save it. With 3 dropped, 1
    // refused and 5 queued, the loss is 4 when they are kept and 9 when they are not.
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
