/*
 * Runs a Python client script as a child process and turns its standard output into an
 * ExchangeRun. The script gets the device and both plan counts as arguments and does its own
 * timing; here its lines are only parsed. Each "rtt" line adds one round trip, and "done" brings
 * the totals and ends the loop.
 */
#include <chrono>
#include <sstream>

#include "bench/exchange_clients.h"
#include "tests/support/child_process.h"

namespace kt7604::bench {

ExchangeRun RunPymodbusClient(const std::string& python, const std::string& script,
                              const std::string& device, const ExchangePlan& plan) {
    ExchangeRun run;
    testing::ChildProcess client(
        {python, script, device, std::to_string(plan.count), std::to_string(plan.warmUp)});
    if (!client.started()) {
        run.error = "cannot run " + python;
        return run;
    }
    run.roundTripsUs.reserve(static_cast<std::size_t>(plan.count));
    // The results come at the end; the exchanges themselves take a few seconds per thousand.
    const auto lineTimeout = std::chrono::milliseconds(60000 + 20 * (plan.count + plan.warmUp));
    for (;;) {
        // The timeout applies afresh to each line; no line means the child ended or stayed silent
        // too long.
        const std::optional<std::string> line = client.ReadLine(lineTimeout);
        if (!line) {
            run.error = "pymodbus client ended without its figures: " + client.err();
            return run;
        }
        std::istringstream in(*line);
        std::string tag;
        in >> tag;
        if (tag == "rtt") {
            double us = 0;
            in >> us;
            run.roundTripsUs.push_back(us);
        } else if (tag == "done") {
            in >> run.seconds >> run.cpuSeconds;
            break;
        } else {
            run.error = *line;
            return run;
        }
    }
    // Figures count only if the child exits with 0 and sent exactly plan.count round trips.
    if (client.Wait(std::chrono::seconds(10)) != 0 ||
        run.roundTripsUs.size() != static_cast<std::size_t>(plan.count)) {
        run.error = "pymodbus client failed: " + client.err();
    }
    return run;
}

}  // namespace kt7604::bench
