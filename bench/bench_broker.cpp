/*
 * Brings up the broker before the subscriber, whose connection needs the broker's port; a failure
 * at either step ends the start with a message.
 */
#include "bench/bench_broker.h"

#include <iostream>

namespace kt7604::bench {

bool BenchBroker::Start(const std::string& program, const std::string& subscriberId) {
    if (!broker_.Start()) {
        std::cerr << program << ": mosquitto did not start: " << broker_.log() << "\n";
        return false;
    }
    subscriber_ = std::make_unique<testing::Subscriber>(broker_.port(), subscriberId);
    if (!subscriber_->Connected(testing::kArrives)) {
        std::cerr << program << ": the subscriber did not connect\n";
        return false;
    }
    return true;
}

}  // namespace kt7604::bench
