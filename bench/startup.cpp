// Start-up of the program itself: from launching kt7604 --exit-when-shown, with kt7604-sim on
// port 1, to its line "shown port_open=1" (the window is on screen and the port open), over a
// number of runs; and the CPU time and the largest resident set of those runs.
//
//   startup [--runs N] [--platform NAME|inherit]
//
// The program and a comm.set "1,9600" are copied into a directory of their own, since the
// program reads comm.set beside itself. --platform sets QT_QPA_PLATFORM for the program
// (offscreen by default); "inherit" leaves the environment as it is (under xvfb-run, say).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_sim.h"
#include "bench/process_usage.h"
#include "bench/stats.h"
#include "serial/device_names.h"
#include "tests/support/child_process.h"

namespace {

using namespace kt7604::bench;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

int Usage() {
    std::fprintf(stderr, "usage: startup [--runs N] [--platform NAME|inherit]\n");
    return 2;
}

// The program beside a comm.set of its own; empty when it cannot be set up.
std::string PlaceProgram(const QTemporaryDir& dir) {
    const QString program = dir.filePath(QStringLiteral("kt7604"));
    QFile settings(dir.filePath(QStringLiteral("comm.set")));
    if (!dir.isValid() || !QFile::copy(QStringLiteral(KT7604_PROGRAM_PATH), program) ||
        !settings.open(QIODevice::WriteOnly) || settings.write("1,9600\r\n") != 8) {
        return {};
    }
    return program.toStdString();
}

struct Run {
    double shownMs = 0;   // launch to the "shown" line
    double exitedMs = 0;  // launch to the end of the process
    double cpuMs = 0;     // the process's user + system time
};

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 20;
    std::string platform = "offscreen";
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--platform") == 0 && hasValue) {
            platform = argv[++i];
        } else {
            return Usage();
        }
    }
    if (runs < 1) {
        return Usage();
    }
    QCoreApplication app(argc, argv);
    if (platform != "inherit") {
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    const char* shownPlatform = std::getenv("QT_QPA_PLATFORM");

    QTemporaryDir dir;
    const std::string program = PlaceProgram(dir);
    if (program.empty()) {
        std::fprintf(stderr, "cannot place %s with a comm.set in a directory of its own\n",
                     KT7604_PROGRAM_PATH);
        return 1;
    }
    BenchSim sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "%s\n", sim.error().c_str());
        return 1;
    }
    ::setenv(kt7604::PortDeviceVariable(1).c_str(), sim.path().c_str(), 1);

    // One run first to fill the page cache; its figures are not kept.
    std::vector<Run> measured;
    for (int i = 0; i <= runs; ++i) {
        const double cpuBefore = ReapedChildrenCpuSeconds();
        const Clock::time_point launched = Clock::now();
        kt7604::testing::ChildProcess tool({program, "--exit-when-shown"});
        const std::optional<std::string> line = tool.ReadLine(std::chrono::seconds(30));
        const Clock::time_point shown = Clock::now();
        const std::optional<int> exitCode = tool.Wait(std::chrono::seconds(30));
        const Clock::time_point exited = Clock::now();
        if (!line || *line != "shown port_open=1" || exitCode != 0) {
            std::fprintf(stderr, "run %d: printed \"%s\", exit %d: %s\n", i,
                         line.value_or("").c_str(), exitCode.value_or(-1), tool.err().c_str());
            return 1;
        }
        if (i > 0) {
            measured.push_back({Millis(shown - launched).count(), Millis(exited - launched).count(),
                                (ReapedChildrenCpuSeconds() - cpuBefore) * 1e3});
        }
    }

    std::vector<double> shownMs;
    std::vector<double> exitedMs;
    std::vector<double> cpuMs;
    for (const Run& r : measured) {
        shownMs.push_back(r.shownMs);
        exitedMs.push_back(r.exitedMs);
        cpuMs.push_back(r.cpuMs);
    }
    std::printf(
        "kt7604 --exit-when-shown, %d runs after one not measured, platform %s, "
        "kt7604-sim on COM1\n",
        runs, shownPlatform != nullptr ? shownPlatform : "(default)");
    PrintSpread("launch to window shown, port open", SpreadOf(shownMs), "ms");
    PrintSpread("launch to process end", SpreadOf(exitedMs), "ms");
    PrintSpread("CPU time per run", SpreadOf(cpuMs), "ms");
    std::printf("  largest resident set of any run: %ld KiB\n", ReapedChildrenPeakRssKiB());
    return 0;
}
