// Cyclic polling by the whole tool in this process (window under the offscreen platform, real
// serial port, the environment the program sets for itself) against kt7604-sim: the CPU of
// polling beside the CPU of an empty Qt timer at the same interval in the same window, measured
// in alternating rounds so that both see the same machine; the period between polls and its
// jitter; resident memory at start and end; then the simulator is killed mid-poll and the CPU
// time per second is measured again once the tool has noticed.
//
//   poll_cycle [--paced] [--idle-seconds N] [--seconds N] [--rounds R] [--timer-seconds N]
//              [--interval MS] [--sample-every S] [--gone-seconds N]
//
// --paced: the simulator answers after the wire time of 9600 baud (kt7604-sim --paced), as a
// sensor on a real line does; without it every reply comes at once, as a pseudo-terminal
// delivers it.
// --seconds N of polling in all, split over R rounds (default 5); each round first runs only
// an empty timer for --timer-seconds (default the round's polling time), then polls.
// --idle-seconds N first measures the CPU time of the shown window on its own.
// --sample-every S prints the resident memory every S seconds (the soak run uses 30 over 600
// seconds); --gone-seconds 0 leaves out the phase after the simulator is gone.

#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_environment.h"
#include "bench/bench_sim.h"
#include "bench/polled_tool.h"
#include "bench/process_usage.h"
#include "bench/stats.h"

namespace {

using namespace kt7604::bench;
using Millis = std::chrono::duration<double, std::milli>;

struct Options {
    int seconds = 30;
    int rounds = 5;
    int timerSeconds = -1;  // -1: as long as a round's polling
    int intervalMs = 50;
    int sampleEvery = 0;
    int goneSeconds = 10;
    int idleSeconds = 5;
    bool paced = false;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: poll_cycle [--paced] [--idle-seconds N] [--seconds N] [--rounds R] "
                 "[--timer-seconds N] [--interval MS] [--sample-every S] [--gone-seconds N]\n");
    return 2;
}

bool Parse(int argc, char* argv[], Options& o) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paced") == 0) {
            o.paced = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        int* target = std::strcmp(argv[i], "--seconds") == 0         ? &o.seconds
                      : std::strcmp(argv[i], "--rounds") == 0        ? &o.rounds
                      : std::strcmp(argv[i], "--timer-seconds") == 0 ? &o.timerSeconds
                      : std::strcmp(argv[i], "--interval") == 0      ? &o.intervalMs
                      : std::strcmp(argv[i], "--sample-every") == 0  ? &o.sampleEvery
                      : std::strcmp(argv[i], "--gone-seconds") == 0  ? &o.goneSeconds
                      : std::strcmp(argv[i], "--idle-seconds") == 0  ? &o.idleSeconds
                                                                     : nullptr;
        if (target == nullptr) {
            return false;
        }
        *target = std::atoi(argv[++i]);
    }
    return o.seconds > 0 && o.rounds > 0 && o.rounds <= o.seconds && o.timerSeconds >= -1 &&
           o.intervalMs >= 50 && o.sampleEvery >= 0 && o.goneSeconds >= 0 && o.idleSeconds >= 0;
}

long Rss() {
    return ResidentKiB().value_or(-1);
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    if (!Parse(argc, argv, options)) {
        return Usage();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kt7604::PrepareProgramEnvironment();
    QApplication app(argc, argv);

    BenchSim sim(LineOptions(options.paced));
    if (!sim.ok()) {
        std::fprintf(stderr, "%s\n", sim.error().c_str());
        return 1;
    }
    const auto expectedPolls =
        static_cast<std::size_t>(options.seconds * 1000 / options.intervalMs + 100);
    PolledTool polled(sim.path(), expectedPolls);
    if (!polled.ok()) {
        std::fprintf(stderr, "the tool did not start with its port open\n");
        return 1;
    }
    RunEventLoopFor(std::chrono::milliseconds(200));
    const long rssAtStart = Rss();

    const int roundSeconds = options.seconds / options.rounds;
    const int timerSeconds = options.timerSeconds < 0 ? roundSeconds : options.timerSeconds;
    std::printf(
        "cyclic polling at %d ms against kt7604-sim on %s, %s (platform %s, QT_NO_GLIB=%s): "
        "%d rounds of %d s of an empty timer, then %d s of polling\n",
        options.intervalMs, sim.path().c_str(),
        options.paced ? "paced as a 9600-baud line" : "instant",
        qgetenv("QT_QPA_PLATFORM").constData(), qgetenv("QT_NO_GLIB").constData(), options.rounds,
        timerSeconds, roundSeconds);
    std::printf("  resident at start (window shown, port open): %ld KiB\n", rssAtStart);
    if (options.idleSeconds > 0) {
        const Stretch idle;
        RunEventLoopFor(std::chrono::seconds(options.idleSeconds));
        std::printf("  CPU of the shown window alone, over %d s: %.4f %% of one core\n",
                    options.idleSeconds, 100 * idle.CpuSeconds() / idle.WallSeconds());
    }

    QTimer sampler;
    long rssFirstSample = -1;
    long rssMin = rssAtStart;
    long rssMax = rssAtStart;
    const Clock::time_point pollingFrom = Clock::now();
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        const long rss = Rss();
        if (rssFirstSample < 0) {
            rssFirstSample = rss;
        }
        rssMin = std::min(rssMin, rss);
        rssMax = std::max(rssMax, rss);
        std::printf("  t=%4.0f s  resident %ld KiB  polls %zu  replies %d\n",
                    std::chrono::duration<double>(Clock::now() - pollingFrom).count(), rss,
                    polled.polls().size(), polled.replies());
        std::fflush(stdout);
    });
    if (options.sampleEvery > 0) {
        sampler.start(options.sampleEvery * 1000);
    }

    // Per round: the same window with a timer at the polling interval whose ticks do nothing,
    // the floor under any polling; then the tool polling.
    double timerCpu = 0;
    double timerWall = 0;
    double pollingCpu = 0;
    double pollingWall = 0;
    std::vector<std::size_t> roundEnds;  // poll count at the end of each round
    for (int round = 0; round < options.rounds; ++round) {
        if (timerSeconds > 0) {
            const Stretch ticking;
            RunEmptyTimerFor(std::chrono::milliseconds(options.intervalMs),
                             std::chrono::seconds(timerSeconds));
            timerCpu += ticking.CpuSeconds();
            timerWall += ticking.WallSeconds();
        }
        const Stretch polling;
        polled.StartCyclicPolling(options.intervalMs);
        RunEventLoopFor(std::chrono::seconds(roundSeconds));
        polled.StopPolling();
        pollingCpu += polling.CpuSeconds();
        pollingWall += polling.WallSeconds();
        roundEnds.push_back(polled.polls().size());
        const std::size_t replies = static_cast<std::size_t>(polled.replies());
        // The last reply of the round comes in before the next round's timer starts.
        RunEventLoopUntil([&] { return static_cast<std::size_t>(polled.replies()) > replies; },
                          std::chrono::milliseconds(200));
    }
    sampler.stop();
    const long rssAtEnd = Rss();

    const std::span<const Clock::time_point> polls = polled.polls();
    std::vector<double> periods;
    std::vector<double> jitter;
    for (std::size_t i = 1; i < polls.size(); ++i) {
        if (std::find(roundEnds.begin(), roundEnds.end(), i) != roundEnds.end()) {
            continue;  // from the last poll of a round to the first of the next
        }
        periods.push_back(Millis(polls[i] - polls[i - 1]).count());
        jitter.push_back(std::fabs(periods.back() - options.intervalMs));
    }
    if (periods.empty()) {
        std::fprintf(stderr, "no polls went out\n");
        return 1;
    }
    const double cpuPerPollUs = pollingCpu * 1e6 / static_cast<double>(polls.size());
    std::printf("  polls %zu, replies %d, messages %zu\n", polls.size(), polled.replies(),
                polled.messages().size());
    std::printf("  period between polls: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                Median(periods), Percentile(periods, 0.99),
                *std::max_element(periods.begin(), periods.end()));
    std::printf("  jitter |period - %d ms|: median %.3f ms, p99 %.3f ms\n", options.intervalMs,
                Median(jitter), Percentile(jitter, 0.99));
    const double timerShare = timerWall > 0 ? 100 * timerCpu / timerWall : 0;
    const double pollingShare = 100 * pollingCpu / pollingWall;
    std::printf("  CPU per poll: %.1f us; CPU while polling: %.3f %% of one core\n", cpuPerPollUs,
                pollingShare);
    if (timerWall > 0) {
        std::printf(
            "  CPU of the empty %d ms timer in the same window: %.3f %% of one core; "
            "polling / empty timer: %.2f\n",
            options.intervalMs, timerShare, pollingShare / timerShare);
    }
    std::printf("  resident at end: %ld KiB (growth %+ld KiB", rssAtEnd, rssAtEnd - rssAtStart);
    if (rssFirstSample >= 0) {
        // The first seconds fill Qt's own caches (glyphs, laid-out text, style pixmaps); growth
        // after the first sample is what polling keeps adding.
        std::printf("; samples from %ld to %ld KiB; %+ld KiB since the first sample", rssMin,
                    std::max(rssMax, rssAtEnd), rssAtEnd - rssFirstSample);
    }
    std::printf(")\n");

    if (options.goneSeconds == 0) {
        return 0;
    }
    // The device goes away mid-poll: the tool's port closes, the next poll shows its message
    // once, and from then on the ticks send nothing.
    const std::size_t messagesBefore = polled.messages().size();
    polled.StartCyclicPolling(options.intervalMs);
    RunEventLoopFor(std::chrono::milliseconds(500));
    sim.child().Signal(SIGKILL);
    sim.child().Wait(std::chrono::seconds(5));
    const Clock::time_point killedAt = Clock::now();
    kt7604::Tool& tool = polled.tool();
    if (!RunEventLoopUntil(
            [&] {
                return !tool.port().PortOpen() && polled.messages().size() > messagesBefore &&
                       !tool.state().linkActive;
            },
            std::chrono::seconds(5))) {
        std::fprintf(stderr, "the tool did not notice that the device is gone\n");
        return 1;
    }
    const double noticedMs = Millis(Clock::now() - killedAt).count();
    const Stretch gone;
    RunEventLoopFor(std::chrono::seconds(options.goneSeconds));
    const double goneCpu = gone.CpuSeconds();
    const double goneWall = gone.WallSeconds();
    std::printf(
        "device gone (kt7604-sim killed): port closed and message shown within %.0f ms; "
        "messages since %zu: \"%s\"\n",
        noticedMs, polled.messages().size() - messagesBefore, polled.messages().back().c_str());
    std::printf("  CPU over the next %d s: %.4f %% of one core (%.1f us per second)\n",
                options.goneSeconds, 100 * goneCpu / goneWall, goneCpu * 1e6 / goneWall);
    std::printf("  resident: %ld KiB\n", Rss());
    return 0;
}
