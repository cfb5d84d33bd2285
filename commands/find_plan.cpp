/*
 * Plans a search for sensors at unknown rates and addresses: which rates and stations to try, in
 * what order, how long to wait, and how long the whole search can take. Likely values come first,
 * so that a usual setup is found early. The timeout is derived from the rate, and the worst case
 * adds up the same timeouts.
 */
#include "commands/find_plan.h"

#include <algorithm>
#include <chrono>

#include "sensor/registers.h"
#include "transport/line_timing.h"

namespace kt7604::commands {

namespace {

// Station, function, byte count, five registers, check code.
constexpr std::size_t kMeasurementReplyBytes = 3 + 2 * sensor::kMeasurementCount + 2;
constexpr std::size_t kRequestBytes = 8;
constexpr std::chrono::milliseconds kAnswerAllowance{30};

}  // namespace

std::vector<int> FindRateOrder(int lineRate) {
    std::vector<int> order;
    // Takes a rate only if it is one of kFindRates and not yet listed. An unsupported line rate is
    // thus skipped, and one equal to the factory rate is tried once.
    auto add = [&order](int rate) {
        if (std::find(std::begin(kFindRates), std::end(kFindRates), rate) != std::end(kFindRates) &&
            std::find(order.begin(), order.end(), rate) == order.end()) {
            order.push_back(rate);
        }
    };
    add(lineRate);
    add(sensor::kFactoryBaud);
    for (const int rate : kFindRates) {
        add(rate);
    }
    return order;
}

std::vector<int> FindStationOrder() {
    std::vector<int> order{sensor::kFactoryStation};
    for (int s = sensor::kMinStation; s <= sensor::kMaxStation; ++s) {
        if (s != sensor::kFactoryStation) {
            order.push_back(s);
        }
    }
    return order;
}

std::chrono::milliseconds FindTimeout(int baud) {
    const auto wait = transport::FrameGap(baud) +
                      transport::WireTime(kMeasurementReplyBytes, baud) + kAnswerAllowance;
    // Rounded up, since cutting off the fraction would end the wait before the computed time.
    return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

std::chrono::nanoseconds SilentQueryTime(int baud, std::chrono::milliseconds timeout) {
    return transport::WireTime(kRequestBytes, baud) +
           std::max<std::chrono::nanoseconds>(timeout, transport::FrameGap(baud));
}

std::chrono::nanoseconds WorstSearchTime(const std::vector<int>& rates) {
    std::chrono::nanoseconds total{0};
    const auto stations = static_cast<long>(FindStationOrder().size());
    for (const int rate : rates) {
        // Assumes silence from every station at every rate.
        total += stations * SilentQueryTime(rate, FindTimeout(rate));
    }
    return total;
}

}  // namespace kt7604::commands
