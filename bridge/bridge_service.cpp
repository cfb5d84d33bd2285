/*
 * Owns the publisher and one poller per configured line, and fixes the order in which they live.
 * Start sets up the publisher, then the pollers that are handed a reference to it; Stop and the
 * destructor take the pollers down first. A line's index in the configuration is also its index in
 * lines_, and commands rely on that.
 */
#include "bridge/bridge_service.h"

#include "kt7604_version.h"

namespace kt7604::bridge {

BridgeService::BridgeService(BridgeConfig config, std::string password, EventLog& log)
    : config_(std::move(config)),
      log_(log),
      publisher_(std::make_unique<Publisher>(config_, std::move(password), log)) {}

BridgeService::~BridgeService() {
    lines_.clear();
}

bool BridgeService::Start(std::string& error) {
    std::size_t stations = 0;
    for (const LineConfig& l : config_.lines) {
        stations += l.stations.size();
    }
    log_.Event("kt7604-bridge " + std::string(kVersion) + " starting: " + config_.file.string() +
               ", " + std::to_string(config_.lines.size()) + " lines, " + std::to_string(stations) +
               " stations, broker " + config_.broker.host + ":" +
               std::to_string(config_.broker.port) + ", queue for " +
               std::to_string(config_.broker.queueLimit) + " readings");
    // Nothing has been started yet, so a failure leaves nothing to undo.
    if (!publisher_->Setup(error)) {
        return false;
    }
    // Registered before the publisher starts, so the handler is in place when the first command
    // arrives.
    publisher_->OnCommand([this](std::size_t line, std::size_t station, int row,
                                 std::uint16_t value, std::string asked) {
        // Stopping, the lines are gone before the broker's last messages are.
        if (line < lines_.size()) {
            lines_[line]->Command(station, row, value, std::move(asked));
        }
    });
    publisher_->Start();
    for (std::size_t i = 0; i < config_.lines.size(); ++i) {
        lines_.push_back(std::make_unique<LinePoller>(config_.lines[i], i, *publisher_, log_));
        lines_.back()->Start();
    }
    return true;
}

std::uint64_t BridgeService::Stop(std::chrono::milliseconds flush) {
    // With the pollers gone no new readings join the queue while the publisher flushes it.
    lines_.clear();
    const std::uint64_t lost = publisher_->Stop(flush);
    log_.Event("kt7604-bridge stopped");
    return lost;
}

}  // namespace kt7604::bridge
