/*
 * Times any blocking exchange passed in as a callback, one request after another. Warm-up
 * exchanges run the same path but stay out of the figures.
 */
#include <chrono>
#include <string>
#include <utility>

#include "bench/exchange_clients.h"
#include "bench/process_usage.h"

namespace kt7604::bench {

using Clock = std::chrono::steady_clock;

ExchangeRun TimeBlockingExchanges(const ExchangePlan& plan,
                                  const std::function<std::string(int request)>& exchange) {
    ExchangeRun run;
    run.roundTripsUs.reserve(static_cast<std::size_t>(plan.count));
    Clock::time_point started;
    double cpuAtStart = 0;
    for (int i = 0; i < plan.warmUp + plan.count; ++i) {
        // With warmUp 20 and count 1000, requests 0 to 19 go unrecorded and the totals start just
        // before request 20.
        if (i == plan.warmUp) {
            started = Clock::now();
            cpuAtStart = SelfCpuSeconds();
        }
        const Clock::time_point sent = Clock::now();
        // The first error ends the run, keeping the round trips so far but leaving the totals
        // unset.
        if (std::string error = exchange(i); !error.empty()) {
            run.error = std::move(error);
            return run;
        }
        if (i >= plan.warmUp) {
            run.roundTripsUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.cpuSeconds = SelfCpuSeconds() - cpuAtStart;
    return run;
}

}  // namespace kt7604::bench
