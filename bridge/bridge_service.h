#pragma once
// The whole bridge in one object: the publisher towards the broker and one poller per line,
// all on the thread that runs Qt's event loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/event_log.h"
#include "bridge/line_poller.h"
#include "bridge/publisher.h"

namespace kt7604::bridge {

class BridgeService {
public:
    BridgeService(BridgeConfig config, std::string password, EventLog& log);
    ~BridgeService();

    // False with `error` when the MQTT client cannot be set up; the lines are left alone then.
    bool Start(std::string& error);

    // Offline published and the queue delivered while the broker takes it, at most `flush`.
    // Returns the readings this run lost (see Publisher::Stop).
    std::uint64_t Stop(std::chrono::milliseconds flush);

    // Called when a live bridge holds this one's topic prefix (Publisher::OnRefused).
    void OnRefused(std::function<void(const std::string& why)> refused) {
        publisher_->OnRefused(std::move(refused));
    }

    const Publisher& publisher() const { return *publisher_; }

private:
    BridgeConfig config_;
    EventLog& log_;
    std::unique_ptr<Publisher> publisher_;
    std::vector<std::unique_ptr<LinePoller>> lines_;
};

}  // namespace kt7604::bridge
