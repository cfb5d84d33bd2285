#pragma once
// What the bridge's benchmarks publish through: Debian's mosquitto on a free loopback port
// (its files in the run's folder) and a subscriber on it that records everything, started in
// that order.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/mqtt_peers.h"

namespace kt7604::bench {

class BenchBroker {
public:
    explicit BenchBroker(const std::filesystem::path& dir) : broker_(dir) {}

    // Starts the broker, then connects the subscriber as `subscriberId`; false once either does
    // not come up, after saying which on stderr behind `program`.
    bool Start(const std::string& program, const std::string& subscriberId);

    testing::Broker& broker() { return broker_; }
    int port() const { return broker_.port(); }
    // Only after Start has returned true.
    testing::Subscriber& subscriber() { return *subscriber_; }

private:
    testing::Broker broker_;
    std::unique_ptr<testing::Subscriber> subscriber_;
};

}  // namespace kt7604::bench
