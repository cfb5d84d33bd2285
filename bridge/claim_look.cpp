/*
 * Runs one short MQTT session that gathers claims on overlapping prefixes, questions those that
 * may be live, and reports the verdict once through done_. Control goes from Start to OnConnected,
 * then OnSubscribed for the closing subscription, Ask, Decide and Finish. The board collects both
 * the stored claims and the later answers. Two timers bound the waiting, and finished_ lets only
 * the first outcome through.
 */
#include "bridge/claim_look.h"

#include "platform/process_alive.h"

namespace kt7604::bridge {

bool ProcessRunsHere(std::int64_t pid) {
    return platform::ProcessAlive(pid);
}

// The prefix is copied into prefix_ before it is moved into board_; the members' declaration order
// ensures this, not the order of the initializers.
ClaimLook::ClaimLook(const MqttSettings& settings, std::string prefix, Claim self,
                     std::chrono::milliseconds answerWait, ProcessAlive alive,
                     std::function<void(const LookOutcome&)> done)
    : prefix_(prefix),
      board_(std::move(prefix), self),
      self_(self),
      answerWait_(answerWait),
      alive_(alive),
      done_(std::move(done)) {
    MqttSettings look = settings;
    // Two sessions with one client id would displace each other at the broker. With the id
    // "bridge" and pid 412 the look connects as "bridge-look-412".
    look.clientId = settings.clientId + "-look-" + std::to_string(self.pid);
    look.willTopic.clear();
    look.willPayload.clear();
    client_ = std::make_unique<MqttClient>(
        look,
        MqttEvents{[this] { OnConnected(); },
                   [this](const std::string& why) {
                       Finish({LookOutcome::Kind::Failed, why, {}});
                   },
                   nullptr,
                   [this](const std::string& t, const std::string& p, bool) { OnMessage(t, p); },
                   nullptr, [this](int mid) { OnSubscribed(mid); }});
    answers_.setSingleShot(true);
    // Qt's default coarse timer may fire some 5% early, which would cut a bridge's time to answer.
    answers_.setTimerType(Qt::PreciseTimer);
    connect(&answers_, &QTimer::timeout, this, [this] { Decide(); });
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] {
        Finish({LookOutcome::Kind::Failed, "the broker did not answer the look in time", {}});
    });
    // CONNECT has its own limit in the client; this one holds the subscriptions and answers.
    limit_.setInterval(static_cast<int>((look.connectTimeout * 2 + answerWait).count()));
}

ClaimLook::~ClaimLook() {
    if (client_) {
        client_->Stop();
    }
}

bool ClaimLook::Start(std::string& error) {
    if (!client_->Setup(error)) {
        return false;
    }
    // Started before the client, so the limit counts connecting too: a 5 s connect timeout and a 2
    // s answer wait give 12 s in all.
    limit_.start();
    client_->Start();
    return true;
}

void ClaimLook::OnConnected() {
    for (const std::string& pattern : LookPatterns(prefix_)) {
        lastSubscription_ = client_->Subscribe(pattern, 1);
    }
    // Subscribed last and matching nothing that is kept: its acknowledgement comes after the
    // retained messages of all the others.
    lastSubscription_ = client_->Subscribe(prefix_ + "/bridge/look-end", 1);
    if (!lastSubscription_) {
        Finish({LookOutcome::Kind::Failed, "the broker refused the look's subscriptions", {}});
    }
}

void ClaimLook::OnSubscribed(int mid) {
    // Acknowledgements of the earlier subscriptions are passed over, and a non-empty asked_ keeps
    // the questions from being sent twice.
    if (lastSubscription_ && mid == *lastSubscription_ && asked_.empty()) {
        Ask();
    }
}

void ClaimLook::OnMessage(const std::string& topic, const std::string& payload) {
    board_.Take(topic, payload);
    // all_of is true for an empty list, so without the first test a retained message would bring
    // the decision before anything was asked.
    if (!asked_.empty() && std::all_of(asked_.begin(), asked_.end(), [&](const std::string& p) {
            return board_.Answered(p).has_value();
        })) {
        Decide();
    }
}

void ClaimLook::Ask() {
    asked_ = board_.MustAnswer(alive_);
    if (asked_.empty()) {
        Decide();
        return;
    }
    for (const std::string& p : asked_) {
        client_->Publish(WhoTopic(p), ClaimPayload(self_), 1, false);
    }
    answers_.start(static_cast<int>(answerWait_.count()));
}

void ClaimLook::Decide() {
    if (finished_) {
        return;
    }
    LookOutcome outcome{LookOutcome::Kind::Free, {}, {}};
    // One answer is enough to refuse, and the notes gathered so far are dropped with it. A prefix
    // still silent here counts as left behind.
    for (const std::string& p : asked_) {
        if (const auto live = board_.Answered(p)) {
            Finish({LookOutcome::Kind::Refused, RefusalText(prefix_, p, *live), {}});
            return;
        }
        const auto left = board_.ClaimAt(p);
        outcome.notes.push_back(
            "topic prefix '" + p + "' was marked online" +
            (left ? " and claimed by " + left->clientId + " on " + left->host : std::string()) +
            ", but no bridge answers for it within " + std::to_string(answerWait_.count()) +
            " ms: it was left behind, and is taken over");
    }
    Finish(std::move(outcome));
}

void ClaimLook::Finish(LookOutcome outcome) {
    if (finished_) {
        return;
    }
    finished_ = true;
    answers_.stop();
    limit_.stop();
    // Not from inside libmosquitto's callback, which holds the client's lock.
    QTimer::singleShot(0, this, [this, outcome = std::move(outcome)] {
        // The look's session is stopped before the owner hears the outcome. No member is used
        // after done_, which may destroy this object.
        client_->Stop();
        done_(outcome);
    });
}

}  // namespace kt7604::bridge
