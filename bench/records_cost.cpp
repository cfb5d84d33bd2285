// What the record windows cost the tool, in this process (window under the offscreen platform,
// real serial port) against kt7604-sim:
//
//   1. the CPU time of cyclic polling at 50 ms with the trend chart and the traffic log open,
//      against the same polling with both closed, in alternating stretches of one run;
//   2. resident memory after an hour's worth of 50 ms polling with the chart open: the polls
//      go out back to back, each as soon as the previous reply is in, while the readings'
//      clock moves 50 ms a poll, so the chart holds an hour of readings after some seconds.
//
//   records_cost [--rounds N] [--seconds S] [--readings N]
//
// --rounds 3 --seconds 10 (the default) alternates closed and open three times for 10 s each;
// --readings 72000 (an hour at 50 ms) is the length of the second part; 0 leaves it out.

#include <QApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_sim.h"
#include "bench/polled_tool.h"
#include "bench/process_usage.h"
#include "ui/records/traffic_log_window.h"
#include "ui/records/trend_window.h"

namespace {

using namespace kt7604::bench;

struct Options {
    int rounds = 3;
    int seconds = 10;
    int readings = 72'000;
};

bool Parse(int argc, char* argv[], Options& o) {
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc) {
            return false;
        }
        int* target = std::strcmp(argv[i], "--rounds") == 0     ? &o.rounds
                      : std::strcmp(argv[i], "--seconds") == 0  ? &o.seconds
                      : std::strcmp(argv[i], "--readings") == 0 ? &o.readings
                                                                : nullptr;
        if (target == nullptr) {
            return false;
        }
        *target = std::atoi(argv[++i]);
    }
    return o.rounds > 0 && o.seconds > 0 && o.readings >= 0;
}

// CPU time of this process over `seconds` of the event loop, as a share of one core.
double CpuShare(int seconds) {
    const Stretch stretch;
    RunEventLoopFor(std::chrono::seconds(seconds));
    return stretch.Share();
}

// Runs the event loop until done() holds, looking after every pass, or `limit` has passed.
bool RunEventLoopUntilSoon(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: records_cost [--rounds N] [--seconds S] [--readings N]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");  // as the program runs
    }
    QApplication app(argc, argv);

    BenchSim sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "%s\n", sim.error().c_str());
        return 1;
    }
    const auto expectedPolls = static_cast<std::size_t>(options.rounds * 2 * options.seconds * 20 +
                                                        options.readings + 1000);
    PolledTool polled(sim.path(), expectedPolls);
    if (!polled.ok()) {
        std::fprintf(stderr, "the tool did not start with its port open\n");
        return 1;
    }
    kt7604::Tool& tool = polled.tool();
    kt7604::records::RecordsWindows& windows = tool.recordWindows();
    RunEventLoopFor(std::chrono::milliseconds(200));

    std::printf("record windows against kt7604-sim on %s (platform %s)\n", sim.path().c_str(),
                qgetenv("QT_QPA_PLATFORM").constData());
    polled.StartCyclicPolling(50);
    RunEventLoopFor(std::chrono::seconds(2));
    double closedSum = 0;
    double openSum = 0;
    for (int round = 1; round <= options.rounds; ++round) {
        const double closed = CpuShare(options.seconds);
        windows.OpenTrend();
        windows.OpenLog();
        const double open = CpuShare(options.seconds);
        windows.trend()->close();
        windows.log()->close();
        closedSum += closed;
        openSum += open;
        std::printf(
            "  round %d: polling at 50 ms, records closed %.3f %%, chart and log open "
            "%.3f %% of one core, ratio %.2f\n",
            round, 100 * closed, 100 * open, open / closed);
        std::fflush(stdout);
    }
    std::printf(
        "  CPU ratio open / closed over %d rounds of %d s: %.2f (polls %zu, replies %d, "
        "log lines %llu)\n",
        options.rounds, options.seconds, openSum / closedSum, polled.polls().size(),
        polled.replies(), static_cast<unsigned long long>(tool.records().log().endSeq()));
    // Which of the two costs what.
    windows.OpenTrend();
    const double trendOnly = CpuShare(options.seconds);
    windows.trend()->close();
    windows.OpenLog();
    const double logOnly = CpuShare(options.seconds);
    windows.log()->close();
    std::printf("  chart alone open %.3f %%, log alone open %.3f %% of one core\n", 100 * trendOnly,
                100 * logOnly);
    tool.window().Timer2().SetEnabled(false);

    if (options.readings == 0) {
        return 0;
    }
    // An hour of readings, 50 ms apart on the readings' clock, with the chart open.
    auto now = kt7604::sensor::Clock::now();
    tool.records().SetClock([&now] { return now; });
    windows.OpenTrend();
    windows.trend()->SetSpan(kt7604::records::TrendWindow::Span::All);
    RunEventLoopFor(std::chrono::milliseconds(500));
    const long rssStart = ResidentKiB().value_or(-1);
    const Clock::time_point from = Clock::now();
    const std::uint64_t readingsBefore = tool.records().readings();
    for (int i = 1; i <= options.readings; ++i) {
        const std::uint64_t before = tool.records().readings();
        now += std::chrono::milliseconds(50);
        emit tool.window().Timer2Tick();
        if (!RunEventLoopUntilSoon([&] { return tool.records().readings() > before; },
                                   std::chrono::seconds(5))) {
            std::fprintf(stderr, "no reply to poll %d\n", i);
            return 1;
        }
        if (i % 12'000 == 0) {
            std::printf("    %5.1f min of readings: resident %.1f MiB\n", i * 0.05 / 60,
                        MiB(ResidentKiB().value_or(-1)));
            std::fflush(stdout);
        }
    }
    RunEventLoopFor(std::chrono::milliseconds(500));
    const long rssEnd = ResidentKiB().value_or(-1);
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    std::printf(
        "  memory with the chart open: %.1f MiB at start, %.1f MiB after %llu readings "
        "(%.1f min of 50 ms polling, run in %.0f s), growth %+.1f MiB\n",
        MiB(rssStart), MiB(rssEnd),
        static_cast<unsigned long long>(tool.records().readings() - readingsBefore),
        options.readings * 0.05 / 60, wall, MiB(rssEnd - rssStart));
    return 0;
}
