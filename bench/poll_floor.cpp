// The least a 50 ms poll can cost in this window, beside what the tool's polling costs: the
// same shown window (the tool started on one simulator but not polling) with a bare
// QSerialPort on a second simulator. Each tick of a precise 50 ms timer discards the input and
// writes a read request; once the whole reply is in, nothing more (the line alone), or the two
// counters' captions set straight on their widgets, one paint pass a poll (the least that
// every poll of this window shows), or the captions and txtState's text (what a poll shows
// when the reply differs from the last). Each is measured against an empty 50 ms timer in the
// same window, in alternating rounds.
//
//   poll_floor [--seconds N] [--rounds R]     N seconds of each, split over R rounds

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSerialPort>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program_environment.h"
#include "bench/bench_sim.h"
#include "bench/polled_tool.h"
#include "modbus/frame_codec.h"

using namespace kt7604::bench;

int main(int argc, char* argv[]) {
    int seconds = 30;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[++i]);
        } else {
            rounds = 0;
        }
    }
    if (rounds <= 0 || seconds < rounds) {
        std::fprintf(stderr, "usage: poll_floor [--seconds N] [--rounds R]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kt7604::PrepareProgramEnvironment();
    QApplication app(argc, argv);

    BenchSim windowSim;
    BenchSim lineSim;
    if (!windowSim.ok() || !lineSim.ok()) {
        std::fprintf(stderr, "%s%s\n", windowSim.error().c_str(), lineSim.error().c_str());
        return 1;
    }
    PolledTool polled(windowSim.path(), 0);
    if (!polled.ok()) {
        std::fprintf(stderr, "the tool did not start with its port open\n");
        return 1;
    }
    kt7604::frmMain& window = polled.tool().window();
    auto* counter = window.findChild<QLabel*>(QStringLiteral("lblCounter"));
    auto* replies = window.findChild<QLabel*>(QStringLiteral("lblErrCounter"));
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("txtState"));
    if (counter == nullptr || replies == nullptr || text == nullptr) {
        std::fprintf(stderr, "the window lacks its counters or txtState\n");
        return 1;
    }

    QSerialPort port(QString::fromStdString(lineSim.path()));
    port.setBaudRate(9600);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s\n", lineSim.path().c_str());
        return 1;
    }
    std::array<std::uint8_t, 8> request = {1, 3, 0, 0, 0, 5, 0, 0};
    const std::uint16_t crc = kt7604::Crc16Value(std::span(request).first(6));
    request[6] = static_cast<std::uint8_t>(crc & 0xFF);
    request[7] = static_cast<std::uint8_t>(crc >> 8);
    constexpr qint64 kReplyBytes = 5 + 2 * 5;
    enum Shown { kLineAlone, kCounters, kCountersAndState };
    Shown shown = kLineAlone;
    QByteArray reply;
    int sent = 0;
    int answered = 0;
    QObject::connect(&port, &QSerialPort::readyRead, &app, [&] {
        reply += port.readAll();
        if (reply.size() >= kReplyBytes) {
            ++answered;
            if (shown != kLineAlone) {
                counter->setText(QString::number(sent));
                replies->setText(QString::number(answered));
            }
            if (shown == kCountersAndState) {
                // Alternating texts, so that every reply changes what the box shows.
                text->setPlainText(QString::fromLatin1(reply.toHex(' ').toUpper()) +
                                   (answered % 2 == 0 ? QStringLiteral(" ") : QString()));
            }
            reply.clear();
        }
    });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        port.clear(QSerialPort::Input);
        reply.clear();
        port.write(reinterpret_cast<const char*>(request.data()), request.size());
        port.flush();
        ++sent;
    });
    RunEventLoopFor(std::chrono::milliseconds(200));

    constexpr std::array<const char*, 3> kNames = {"the line alone", "the two counters",
                                                   "the two counters and txtState"};
    double timerShare = 0;
    std::array<double, 3> shares{};
    const int round = seconds / rounds;
    for (int r = 0; r < rounds; ++r) {
        {
            const Stretch s;
            RunEmptyTimerFor(std::chrono::milliseconds(50), std::chrono::seconds(round));
            timerShare += s.Share() / rounds;
        }
        for (Shown each : {kLineAlone, kCounters, kCountersAndState}) {
            shown = each;
            const Stretch s;
            tick.start(50);
            RunEventLoopFor(std::chrono::seconds(round));
            tick.stop();
            shares.at(each) += s.Share() / rounds;
            RunEventLoopFor(std::chrono::milliseconds(200));
        }
    }
    std::printf(
        "the least a 50 ms poll costs in the window (platform %s): %d requests, %d replies\n",
        qgetenv("QT_QPA_PLATFORM").constData(), sent, answered);
    std::printf("  empty 50 ms timer: %.3f %% of one core\n", 100 * timerShare);
    for (std::size_t k = 0; k < shares.size(); ++k) {
        std::printf("  %s: %.3f %% of one core, %.2f x the empty timer\n", kNames.at(k),
                    100 * shares.at(k), shares.at(k) / timerShare);
    }
    return answered > 0 ? 0 : 1;
}
