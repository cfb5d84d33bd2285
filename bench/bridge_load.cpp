// kt7604-bridge under load: N stations spread over L simulated lines (kt7604-sim buses on
// pseudo-terminals), each polled at the same interval, published to a real mosquitto and
// received by a subscriber. Prints the share of readings that arrived within their interval,
// the reading's age at the subscriber (reply complete to message received), the bridge's CPU
// as a share of one core, the CPU one reading costs, and its resident memory. The queue is
// kept on disk (the spool, in the run's own directory) unless --spool off. With --network tcp
// (or rtu+tcp) each line is a simulator listening on 127.0.0.1 as a Modbus TCP gateway (or a
// device server) instead, reached by the bridge over TCP.
//
//   bridge_load [--stations N] [--lines L] [--interval-ms MS] [--seconds S] [--spool on|off]
//               [--outage-s S] [--paced] [--network tcp|rtu+tcp] [--bridge PATH]
//
// --bridge: the kt7604-bridge to run, another build's for a comparison; by default this one's.
//
// --paced: each simulated bus answers as late as a real line at 9600 baud would (kt7604-sim
// --paced), not the moment a pseudo-terminal allows.
//
// --outage-s: afterwards the broker is stopped for S seconds, the bridge's CPU measured
// meanwhile (the spool now holds the readings), then started again until every reading of
// the outage has arrived.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_broker.h"
#include "bench/process_usage.h"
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
    int lines = 1;
    int intervalMs = 1000;
    int seconds = 30;
    bool spool = true;
    int outageSeconds = 0;  // then the broker away this long, measured apart
    bool paced = false;     // replies as late as a real line at 9600 baud brings them
    std::string network;    // empty: pseudo-terminals; "tcp" or "rtu+tcp"
    std::string bridge = KT7604_BRIDGE_PATH;  // another build's, to set one beside the other
};

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--paced") {
            o.paced = true;
            continue;
        }
        if (arg == "--bridge" && i + 1 < argc) {
            o.bridge = argv[++i];
            continue;
        }
        if (arg == "--network" && i + 1 < argc) {
            o.network = argv[++i];
            if (o.network != "tcp" && o.network != "rtu+tcp") {
                return false;
            }
            continue;
        }
        if (arg == "--spool" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v != "on" && v != "off") {
                return false;
            }
            o.spool = v == "on";
            continue;
        }
        int* target = arg == "--stations"      ? &o.stations
                      : arg == "--lines"       ? &o.lines
                      : arg == "--interval-ms" ? &o.intervalMs
                      : arg == "--seconds"     ? &o.seconds
                      : arg == "--outage-s"    ? &o.outageSeconds
                                               : nullptr;
        if (!target || i + 1 >= argc) {
            return false;
        }
        const std::string_view v = argv[++i];
        if (std::from_chars(v.data(), v.data() + v.size(), *target).ec != std::errc() ||
            *target <= 0) {
            return false;
        }
    }
    return o.lines <= o.stations && o.stations / o.lines <= 247;
}

// CPU seconds of a live process: the scheduler's own count where the kernel keeps it, else
// user + system time in ticks from /proc.
double ProcessCpuSeconds(pid_t pid) {
    if (const std::optional<double> running = bench::RunningSeconds(pid)) {
        return *running;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) {
        fields >> skip;  // state .. cmajflt
    }
    double utime = 0;
    double stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Watched {
    double cpuSeconds = 0;
    double elapsed = 0;
    long peakKiB = 0;
};

// The bridge's CPU and its largest resident set over `seconds`, its pipes kept drained.
Watched Watch(int seconds, testing::Subscriber& sub, testing::ChildProcess& bridge) {
    const auto drain = [&] { bridge.CollectAvailable(); };
    Watched w;
    const double cpu0 = ProcessCpuSeconds(bridge.pid());
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < seconds; ++s) {
        sub.WaitFor([](const auto&) { return false; }, milliseconds(1000), drain);
        w.peakKiB = std::max(w.peakKiB, bench::ResidentKiB(bridge.pid()).value_or(0));
    }
    w.cpuSeconds = ProcessCpuSeconds(bridge.pid()) - cpu0;
    w.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return w;
}

// The broker away for a while: the bridge's CPU meanwhile and the spool's size at the end,
// then every reading of the outage counted at the subscriber once the broker is back.
int Outage(const Options& o, testing::Broker& broker, testing::Subscriber& sub,
           testing::ChildProcess& bridge, const std::filesystem::path& spoolFile) {
    const auto drain = [&] { bridge.CollectAvailable(); };
    if (!broker.Stop()) {
        std::cerr << "bridge_load: mosquitto did not stop\n";
        return 1;
    }
    const SystemClock::time_point from = SystemClock::now();
    const Watched w = Watch(o.outageSeconds, sub, bridge);
    const SystemClock::time_point to = SystemClock::now();
    std::error_code ec;
    const auto spoolBytes = std::filesystem::file_size(spoolFile, ec);
    if (!broker.Start()) {
        std::cerr << "bridge_load: mosquitto did not start again\n";
        return 1;
    }
    // The queue goes out in the order taken: once a reading taken a second after the outage
    // has come, every reading of the outage that is coming has come.
    std::size_t delivered = 0;
    std::size_t seen = 0;
    bool after = false;
    // The replay: from the first reading of the outage to come to the last.
    std::optional<SystemClock::time_point> replayFirst;
    SystemClock::time_point replayLast{};
    const auto done = [&](const std::vector<testing::Received>& all) {
        for (; seen < all.size(); ++seen) {
            const testing::Received& r = all[seen];
            if (r.topic.ends_with("/state")) {
                const auto taken =
                    bench::ParseReadingTime(nlohmann::json::parse(r.payload)["time"]);
                const bool ofTheOutage = taken && *taken >= from && *taken <= to;
                delivered += ofTheOutage;
                if (ofTheOutage) {
                    replayFirst = replayFirst.value_or(r.at);
                    replayLast = r.at;
                }
                after = after || (taken && *taken > to + std::chrono::seconds(1));
            }
        }
        return after;
    };
    if (!sub.WaitFor(done, std::chrono::seconds(120), drain)) {
        std::cerr << "bridge_load: the readings of the outage did not all come\n";
    }
    const double cpuShare = w.cpuSeconds / w.elapsed * 100.0;
    std::printf(
        "  broker away %.0f s: bridge CPU %.3f %% of a core (%.4f %% per station, %.0f us per "
        "reading), resident %.1f MB, spool file %s; %zu readings of the outage delivered after\n",
        w.elapsed, cpuShare, cpuShare / o.stations,
        delivered ? w.cpuSeconds * 1e6 / static_cast<double>(delivered) : 0.0,
        static_cast<double>(w.peakKiB) / 1024.0,
        ec ? "none" : (std::to_string(spoolBytes / 1024) + " KiB").c_str(), delivered);
    if (replayFirst && delivered > 1) {
        const double seconds = std::chrono::duration<double>(replayLast - *replayFirst).count();
        std::printf("  replay: %zu readings in %.3f s, %.0f readings/s\n", delivered, seconds,
                    seconds > 0 ? static_cast<double>(delivered - 1) / seconds : 0.0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::cerr << "usage: bridge_load [--stations N] [--lines L] [--interval-ms MS] "
                     "[--seconds S] [--spool on|off] [--outage-s S] [--paced] "
                     "[--network tcp|rtu+tcp] [--bridge PATH]\n";
        return 2;
    }
    testing::TempDir dir;
    bench::BenchBroker bench(dir.path());
    if (!bench.Start("bridge_load", "bench-watch")) {
        return 1;
    }
    testing::Broker& broker = bench.broker();
    testing::Subscriber& sub = bench.subscriber();

    // Stations 1..n/L on each line, the remainder on the first lines.
    std::vector<std::unique_ptr<testing::ChildProcess>> sims;
    std::ostringstream config;
    config << "[broker]\nport = " << broker.port()
           << "\ndiscovery = false\nspool = " << (o.spool ? "true" : "false") << "\nspool_dir = \""
           << (dir.path() / "spool").string() << "\"\n";
    for (int l = 0; l < o.lines; ++l) {
        const int count = o.stations / o.lines + (l < o.stations % o.lines ? 1 : 0);
        std::string link = (dir.path() / ("line" + std::to_string(l))).string();
        std::vector<std::string> args = {KT7604_SIM_PATH, "--address",
                                         "1-" + std::to_string(count)};
        if (o.network.empty()) {
            args.insert(args.end(), {"--link", link});
        } else {
            args.insert(args.end(), {"--listen", o.network + "://127.0.0.1:0"});
        }
        if (o.paced) {
            args.push_back("--paced");
        }
        sims.push_back(std::make_unique<testing::ChildProcess>(args));
        const std::optional<std::string> first = sims.back()->ReadLine(testing::kArrives);
        if (!first) {
            std::cerr << "bridge_load: kt7604-sim did not start\n";
            return 1;
        }
        if (!o.network.empty()) {
            link = *first;  // the address it listens at
        }
        config << "[[line]]\nname = \"line" << l << "\"\nport = \"" << link << "\"\n";
        for (int a = 1; a <= count; ++a) {
            config << "[[line.station]]\naddress = " << a << "\ninterval_ms = " << o.intervalMs
                   << "\n";
        }
    }
    const auto configFile = dir.path() / "bridge.toml";
    std::ofstream(configFile) << config.str();
    testing::ChildProcess bridge({o.bridge, "--config", configFile.string()});
    const auto drain = [&] { bridge.CollectAvailable(); };

    // Warm-up: every station answered once.
    const auto warm = std::chrono::milliseconds(o.intervalMs * 2 + 2000);
    sub.WaitFor([](const auto&) { return false; }, warm, drain);
    const std::size_t skip = sub.Messages().size();
    const Watched w = Watch(o.seconds, sub, bridge);
    const double elapsed = w.elapsed;
    const long peakKiB = w.peakKiB;

    const std::vector<testing::Received> all = sub.Messages();
    std::map<std::string, std::vector<SystemClock::time_point>> readingTimes;
    std::vector<double> ages;
    for (std::size_t i = skip; i < all.size(); ++i) {
        const testing::Received& r = all[i];
        if (r.topic.size() < 6 || r.topic.compare(r.topic.size() - 6, 6, "/state") != 0) {
            continue;
        }
        const auto taken = bench::ParseReadingTime(nlohmann::json::parse(r.payload)["time"]);
        if (!taken) {
            continue;
        }
        readingTimes[r.topic].push_back(*taken);
        // The payload's time has whole milliseconds; the receive time is exact.
        ages.push_back(std::chrono::duration<double, std::milli>(r.at - *taken).count());
    }
    // When the line cannot carry the load the bridge stretches every interval and says by how
    // much; the stretched interval is then the one each reading is held to.
    double stretch = 1.0;
    bridge.CollectAvailable();
    if (const std::size_t at = bridge.err().find("stretched "); at != std::string::npos) {
        stretch = std::stod(bridge.err().substr(at + 10));
    }
    const double interval = o.intervalMs * stretch;
    std::size_t gaps = 0;
    std::size_t inInterval = 0;
    std::size_t received = 0;
    for (const auto& [topic, times] : readingTimes) {
        received += times.size();
        for (std::size_t i = 1; i < times.size(); ++i) {
            ++gaps;
            inInterval +=
                std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count() <=
                interval * 1.25;
        }
    }
    const double expected = elapsed * 1000.0 / interval * o.stations;
    const bench::Spread age = bench::SpreadOf(ages);
    const double cpuShare = w.cpuSeconds / elapsed * 100.0;
    std::printf(
        "%d stations on %d %s%s lines at %d ms (stretched x%.2f), %.0f s: %zu readings of "
        "%.0f expected (%.2f %%), %zu of %zu gaps within 1.25 intervals (%.2f %%); stations "
        "heard %zu\n",
        o.stations, o.lines, o.paced ? "paced " : "",
        o.network.empty()    ? "pseudo-terminal"
        : o.network == "tcp" ? "Modbus TCP"
                             : "RTU over TCP",
        o.intervalMs, stretch, elapsed, received, expected,
        100.0 * static_cast<double>(received) / expected, inInterval, gaps,
        gaps ? 100.0 * static_cast<double>(inInterval) / static_cast<double>(gaps) : 0.0,
        readingTimes.size());
    std::printf(
        "  age at the broker (reply complete to received): p50 %.1f ms, p99 %.1f ms, "
        "max %.1f ms\n",
        age.p50, age.p99, age.max);
    std::printf(
        "  bridge CPU %.3f %% of a core (%.4f %% per station, %.0f us per reading), resident "
        "%.1f MB, spool %s\n",
        cpuShare, cpuShare / o.stations,
        received ? w.cpuSeconds * 1e6 / static_cast<double>(received) : 0.0,
        static_cast<double>(peakKiB) / 1024.0, o.spool ? "on" : "off");
    if (o.outageSeconds > 0) {
        return Outage(o, broker, sub, bridge, dir.path() / "spool" / "kt7604.spool");
    }
    return 0;
}
