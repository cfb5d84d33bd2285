// kt7604-bridge's parameter commands on a line paced as a real one: one kt7604-sim bus of N
// stations whose every reply starts D ms late (--delay-ms, 24 by default: a 9600-baud reply's
// time), each station polled every interval, station 1 with row 2 writable. A subscriber plays
// Home Assistant: C commands to that row, one at a time, each after the result of the one
// before and a pause. Prints the time from a command's publish to its result at the
// subscriber (the two hops through the broker included), and how late the polls came whose
// turn fell while a command held the line, beside those whose turn did not.
//
//   bridge_command [--stations N] [--commands C] [--interval-ms MS] [--delay-ms D]

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_broker.h"
#include "bench/reading_time.h"
#include "bench/stats.h"
#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kt7604;
using std::chrono::milliseconds;
using SystemClock = std::chrono::system_clock;

struct Options {
    int stations = 8;
    int commands = 40;
    int intervalMs = 1000;
    int delayMs = 24;
};

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int* target = arg == "--stations"      ? &o.stations
                      : arg == "--commands"    ? &o.commands
                      : arg == "--interval-ms" ? &o.intervalMs
                      : arg == "--delay-ms"    ? &o.delayMs
                                               : nullptr;
        if (!target || i + 1 >= argc) {
            return false;
        }
        const std::string_view v = argv[++i];
        if (std::from_chars(v.data(), v.data() + v.size(), *target).ec != std::errc() ||
            *target < 0) {
            return false;
        }
    }
    return o.stations >= 1 && o.stations <= 247 && o.commands >= 1 && o.intervalMs > 0;
}

double Ms(SystemClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::cerr << "usage: bridge_command [--stations N] [--commands C] [--interval-ms MS] "
                     "[--delay-ms D]\n";
        return 2;
    }
    testing::TempDir dir;
    bench::BenchBroker broker(dir.path());
    if (!broker.Start("bridge_command", "bench-home-assistant")) {
        return 1;
    }
    testing::Subscriber& ha = broker.subscriber();
    const std::string link = (dir.path() / "line").string();
    testing::ChildProcess sim({KT7604_SIM_PATH, "--link", link, "--address",
                               "1-" + std::to_string(o.stations), "--delay-ms",
                               std::to_string(o.delayMs)});
    if (!sim.ReadLine(testing::kArrives)) {
        std::cerr << "bridge_command: kt7604-sim did not start\n";
        return 1;
    }
    std::ostringstream config;
    config << "[broker]\nport = " << broker.port() << "\ndiscovery = false\nspool = false\n"
           << "[[line]]\nname = \"line\"\nport = \"" << link << "\"\ntimeout_ms = 300\n";
    for (int a = 1; a <= o.stations; ++a) {
        config << "[[line.station]]\naddress = " << a << "\ninterval_ms = " << o.intervalMs
               << (a == 1 ? "\nwritable = [2]\n" : "\n");
    }
    const auto configFile = dir.path() / "bridge.toml";
    std::ofstream(configFile) << config.str();
    testing::ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", configFile.string()});
    const auto drain = [&] {
        bridge.CollectAvailable();
        sim.CollectAvailable();
    };
    const std::string state = "kt7604/line/1/param/2";
    const std::string set = state + "/set";
    const std::string result = state + "/result";
    if (!ha.WaitFor([&](const auto& all) { return !testing::Payloads(all, state).empty(); },
                    testing::kArrives, drain)) {
        std::cerr << "bridge_command: the rows were never read\n" << bridge.err();
        return 1;
    }
    // Every station on its turns first.
    ha.WaitFor([](const auto&) { return false; }, milliseconds(3 * o.intervalMs), drain);

    struct Window {
        SystemClock::time_point sent;
        SystemClock::time_point answered;
    };
    std::vector<Window> windows;
    std::vector<double> took;
    int refused = 0;
    for (int i = 0; i < o.commands; ++i) {
        const std::size_t before = testing::Payloads(ha.Messages(), result).size();
        Window w{SystemClock::now(), {}};
        ha.Publish(set, std::to_string(20 + i % 2), 1, false);
        if (!ha.WaitFor(
                [&](const auto& all) { return testing::Payloads(all, result).size() > before; },
                testing::kArrives, drain)) {
            std::cerr << "bridge_command: no result for command " << i << "\n";
            return 1;
        }
        for (const testing::Received& r : ha.On(result)) {
            w.answered = r.at;  // the latest
        }
        refused += !nlohmann::json::parse(ha.Last(result)).value("ok", false);
        took.push_back(Ms(w.answered - w.sent));
        windows.push_back(w);
        // A pause that falls on another part of the stations' turns each time.
        ha.WaitFor([](const auto&) { return false; },
                   milliseconds(o.intervalMs / 2 + 37 * (i % 11)), drain);
    }

    // Each reading's lateness against its station's turns, which lie on a fixed grid of the
    // interval: a reading's offset from the station's first one, modulo the interval, less the
    // earliest such offset (the turns kept to the minute). A reply completes D ms after its
    // request went, so the turn was due D ms before the on-time reply. It counts as the
    // command's when it fell while the command held the line: from its publish to its result,
    // and the one exchange after (every row read again).
    const milliseconds exchange(o.delayMs + 30);
    std::map<std::string, std::vector<SystemClock::time_point>> taken;
    for (const testing::Received& r : ha.Messages()) {
        if (r.topic.ends_with("/state") && r.at >= windows.front().sent) {
            if (const auto t = bench::ParseReadingTime(nlohmann::json::parse(r.payload)["time"])) {
                taken[r.topic].push_back(*t);
            }
        }
    }
    const double interval = o.intervalMs;
    std::vector<double> behind;
    std::vector<double> clear;
    for (const auto& [topic, times] : taken) {
        std::vector<double> offsets;
        for (const SystemClock::time_point t : times) {
            double d = std::fmod(Ms(t - times.front()), interval);
            offsets.push_back(d > interval / 2 ? d - interval : d);
        }
        const double onTime = *std::min_element(offsets.begin(), offsets.end());
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double late = offsets[i] - onTime;
            const SystemClock::time_point due =
                times[i] - std::chrono::duration_cast<SystemClock::duration>(
                               std::chrono::duration<double, std::milli>(late + o.delayMs));
            const bool inWindow = std::any_of(windows.begin(), windows.end(), [&](const Window& w) {
                return due >= w.sent && due <= w.answered + exchange;
            });
            (inWindow ? behind : clear).push_back(late);
        }
    }
    std::printf(
        "bridge_command: %d stations at %d ms on one line, every reply %d ms late; %d "
        "commands (%d not ok)\n",
        o.stations, o.intervalMs, o.delayMs, o.commands, refused);
    bench::PrintSpread("  command, publish to result", bench::SpreadOf(took), "ms");
    std::printf("  polls whose turn fell while a command held the line: %zu; the others: %zu\n",
                behind.size(), clear.size());
    bench::PrintSpread("  lateness of those polls", bench::SpreadOf(behind), "ms");
    bench::PrintSpread("  lateness of the others", bench::SpreadOf(clear), "ms");
    return 0;
}
