#pragma once
// The look a bridge takes before its own session: a short MQTT session under an id of its own
// and without a last will, so that whatever it finds, it takes over nothing and leaves nothing
// behind. It reads the claims and availability of every prefix that overlaps the bridge's
// (prefix_claim.h), asks those that may be live, and says whether the prefix is free.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge/mqtt_client.h"
#include "bridge/prefix_claim.h"

namespace kt7604::bridge {

struct LookOutcome {
    enum class Kind {
        Free,     // no live bridge holds an overlapping prefix: this one may start
        Refused,  // one does: `text` names it
        Failed,   // the broker could not be asked: `text` says why; try again later
    };
    Kind kind = Kind::Failed;
    std::string text;
    std::vector<std::string> notes;  // claims found left behind and taken over
};

class ClaimLook : public QObject {
public:
    // `settings` are the bridge's own; the look changes the client id and drops the will.
    // `answerWait`: how long a bridge that may be live has to answer.
    ClaimLook(const MqttSettings& settings, std::string prefix, Claim self,
              std::chrono::milliseconds answerWait, ProcessAlive alive,
              std::function<void(const LookOutcome&)> done);
    ~ClaimLook() override;

    // False with `error` when the client cannot be set up.
    bool Start(std::string& error);

private:
    void OnConnected();
    void OnSubscribed(int mid);
    void OnMessage(const std::string& topic, const std::string& payload);
    void Ask();
    void Decide();
    // Ends the session and hands the outcome over from the event loop, so that the owner may
    // drop this look in its callback.
    void Finish(LookOutcome outcome);

    std::string prefix_;
    ClaimBoard board_;
    Claim self_;
    std::chrono::milliseconds answerWait_;
    ProcessAlive alive_;
    std::function<void(const LookOutcome&)> done_;
    std::unique_ptr<MqttClient> client_;
    std::optional<int> lastSubscription_;
    std::vector<std::string> asked_;
    QTimer answers_;
    QTimer limit_;
    bool finished_ = false;
};

// Whether a process of this id runs on this machine (the platform's answer).
bool ProcessRunsHere(std::int64_t pid);

}  // namespace kt7604::bridge
