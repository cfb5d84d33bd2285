// The least a 50 ms poll can cost, beside what the window's polling costs, in one run: the
// tool started on one simulator (its window shown), a bare QSerialPort on a second one, and
// plain Qt widgets of the kinds, sizes and fonts of the controls a poll changes, in a window
// of their own beside it. In alternating rounds of equal length:
//
//   - an empty 50 ms timer, the floor under any polling;
//   - the bare exchange: each tick of a precise 50 ms timer discards the input and writes a
//     read of registers 0-4, and the reply is read until it is whole;
//   - the floor: the bare exchange and every change the window shows in a poll, made on the
//     plain widgets at the moment the window makes it: at the request the counter's new
//     caption, txtState emptied, three value boxes red and the yellow lamp in front; at the
//     reply its hex text in txtState, each value that differs from the one shown, the three
//     boxes black, the reply counter's new caption and the green lamp in front;
//   - the window polling at 50 ms (txtTimerSet and cmdOneM, as the operator starts it).
//
// Both simulators answer after the wire time of 9600 baud (kt7604-sim --paced), as a sensor
// on a real line does, unless --instant is given: then every reply comes at once.
//
//   poll_floor [--seconds N] [--rounds R] [--instant]     N seconds of each, over R rounds

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSerialPort>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/program_environment.h"
#include "bench/bench_sim.h"
#include "bench/polled_tool.h"
#include "modbus/check_code.h"

using namespace kt7604::bench;

namespace {

constexpr std::chrono::milliseconds kInterval{50};
constexpr int kValueBoxes = 5;
constexpr int kTurnedRed = 3;  // the value boxes a request paints red
constexpr qint64 kReplyBytes = 5 + 2 * kValueBoxes;

// A plain widget in `into` with the kind, place, size, font and palette of the window's
// control `name`; nothing when the window has no such control.
template <class W>
W* Twin(QWidget& into, QWidget& window, const char* name) {
    auto* original = window.findChild<W*>(QString::fromLatin1(name));
    if (original == nullptr) {
        return nullptr;
    }
    auto* twin = new W(&into);
    twin->setGeometry(QRect(original->mapTo(&window, QPoint()), original->size()));
    twin->setFont(original->font());
    twin->setPalette(original->palette());
    return twin;
}

QLabel* TwinLabel(QWidget& into, QWidget& window, const char* name) {
    QLabel* twin = Twin<QLabel>(into, window, name);
    if (twin != nullptr) {
        const auto* original = window.findChild<QLabel*>(QString::fromLatin1(name));
        twin->setAlignment(original->alignment());
        twin->setText(original->text());
        twin->setPixmap(original->pixmap());
        twin->setScaledContents(original->hasScaledContents());
        twin->setAttribute(Qt::WA_OpaquePaintEvent,
                           original->testAttribute(Qt::WA_OpaquePaintEvent));
    }
    return twin;
}

void SetTextColor(QWidget* widget, Qt::GlobalColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// The controls a poll changes, as plain Qt widgets written the plain way.
class PlainControls {
public:
    explicit PlainControls(QWidget& window) {
        window_.resize(window.size());
        window_.setPalette(window.palette());
        window_.setAutoFillBackground(true);
        window_.setFont(window.font());
        counter_ = TwinLabel(window_, window, "lblCounter");
        replies_ = TwinLabel(window_, window, "lblErrCounter");
        // Created bottom first, so that red lies in front, as the window opens.
        for (const char* lamp : {"imgConnected", "ImgYellow", "imgNotConnected"}) {
            lamps_.push_back(TwinLabel(window_, window, lamp));
        }
        for (int k = 0; k < kValueBoxes; ++k) {
            const std::string name = "txtValue(" + std::to_string(k) + ")";
            QLineEdit* box = Twin<QLineEdit>(window_, window, name.c_str());
            if (box != nullptr) {
                const auto* original = window.findChild<QLineEdit*>(QString::fromStdString(name));
                box->setAlignment(original->alignment());
                box->setText(original->text());
            }
            values_.push_back(box);
        }
        state_ = Twin<QPlainTextEdit>(window_, window, "txtState");
        if (state_ != nullptr) {
            state_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        window_.move(window.frameGeometry().topRight() + QPoint(10, 0));
        window_.show();
    }

    bool ok() const {
        return counter_ != nullptr && replies_ != nullptr && state_ != nullptr &&
               std::ranges::none_of(lamps_, [](const QLabel* l) { return l == nullptr; }) &&
               std::ranges::none_of(values_, [](const QLineEdit* e) { return e == nullptr; });
    }

    void AtRequest(int sent) {
        counter_->setText(QString::number(sent));
        state_->setPlainText(QString());
        for (int k = 0; k < kTurnedRed; ++k) {
            SetTextColor(values_[static_cast<std::size_t>(k)], Qt::red);
        }
        lamps_[1]->raise();
    }

    void AtReply(const QByteArray& reply, int answered) {
        state_->setPlainText(QString::fromLatin1(reply.toHex(' ').toUpper()).prepend(' '));
        for (int k = 0; k < kValueBoxes; ++k) {
            const auto hi = static_cast<std::uint8_t>(reply.at(3 + 2 * k));
            const auto lo = static_cast<std::uint8_t>(reply.at(4 + 2 * k));
            const QString value = QString::number(hi * 256 + lo);
            QLineEdit* box = values_[static_cast<std::size_t>(k)];
            if (box->text() != value) {
                box->setText(value);
            }
            if (k < kTurnedRed) {
                SetTextColor(box, Qt::black);
            }
        }
        replies_->setText(QString::number(answered));
        lamps_[0]->raise();
    }

private:
    QWidget window_;
    QLabel* counter_ = nullptr;
    QLabel* replies_ = nullptr;
    QPlainTextEdit* state_ = nullptr;
    std::vector<QLabel*> lamps_;  // green, yellow, red
    std::vector<QLineEdit*> values_;
};

enum Round { kEmptyTimer, kBareExchange, kFloor, kWindowPolling, kRoundKinds };
constexpr std::array<const char*, kRoundKinds> kNames = {
    "empty 50 ms timer", "the bare exchange", "the floor (exchange and a poll's changes)",
    "the window polling"};

}  // namespace

int main(int argc, char* argv[]) {
    int seconds = 30;
    int rounds = 5;
    bool paced = true;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--instant") == 0) {
            paced = false;
        } else {
            rounds = 0;
        }
    }
    if (rounds <= 0 || seconds < rounds) {
        std::fprintf(stderr, "usage: poll_floor [--seconds N] [--rounds R] [--instant]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kt7604::PrepareProgramEnvironment();
    QApplication app(argc, argv);

    BenchSim windowSim(LineOptions(paced));
    BenchSim lineSim(LineOptions(paced));
    if (!windowSim.ok() || !lineSim.ok()) {
        std::fprintf(stderr, "%s%s\n", windowSim.error().c_str(), lineSim.error().c_str());
        return 1;
    }
    const auto expectedPolls = static_cast<std::size_t>(seconds * 1000 / kInterval.count() + 100);
    PolledTool polled(windowSim.path(), expectedPolls);
    if (!polled.ok()) {
        std::fprintf(stderr, "the tool did not start with its port open\n");
        return 1;
    }
    PlainControls plain(polled.tool().window());
    if (!plain.ok()) {
        std::fprintf(stderr, "the window lacks a control that a poll changes\n");
        return 1;
    }

    QSerialPort port(QString::fromStdString(lineSim.path()));
    port.setBaudRate(9600);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s\n", lineSim.path().c_str());
        return 1;
    }
    std::array<std::uint8_t, 8> request = {1, 3, 0, 0, 0, kValueBoxes, 0, 0};
    const std::uint16_t crc = kt7604::Crc16Value(std::span(request).first(6));
    request[6] = static_cast<std::uint8_t>(crc & 0xFF);
    request[7] = static_cast<std::uint8_t>(crc >> 8);
    bool showing = false;
    QByteArray reply;
    int sent = 0;
    int answered = 0;
    QObject::connect(&port, &QSerialPort::readyRead, &app, [&] {
        reply += port.readAll();
        if (reply.size() >= kReplyBytes) {
            ++answered;
            if (showing) {
                plain.AtReply(reply, answered);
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
        if (showing) {
            plain.AtRequest(sent);
        }
    });
    RunEventLoopFor(std::chrono::milliseconds(500));

    const auto round = std::chrono::seconds(seconds / rounds);
    std::array<double, kRoundKinds> shares{};
    std::vector<double> windowOverFloor;
    for (int r = 0; r < rounds; ++r) {
        std::array<double, kRoundKinds> share{};
        {
            const Stretch s;
            RunEmptyTimerFor(kInterval, round);
            share[kEmptyTimer] = s.Share();
        }
        for (const Round each : {kBareExchange, kFloor}) {
            showing = each == kFloor;
            const Stretch s;
            tick.start(kInterval);
            RunEventLoopFor(round);
            tick.stop();
            share[each] = s.Share();
            RunEventLoopFor(std::chrono::milliseconds(200));
        }
        {
            const Stretch s;
            polled.StartCyclicPolling(static_cast<int>(kInterval.count()));
            RunEventLoopFor(round);
            polled.StopPolling();
            share[kWindowPolling] = s.Share();
            const int replies = polled.replies();
            RunEventLoopUntil([&] { return polled.replies() > replies; },
                              std::chrono::milliseconds(200));
        }
        for (std::size_t k = 0; k < shares.size(); ++k) {
            shares.at(k) += share.at(k) / rounds;
        }
        windowOverFloor.push_back(share[kWindowPolling] / share[kFloor]);
    }
    std::printf(
        "the least a 50 ms poll costs, beside the window's polling, on a line %s (platform "
        "%s): %d rounds of %lld s each\n",
        paced ? "paced as 9600 baud" : "that answers at once",
        qgetenv("QT_QPA_PLATFORM").constData(), rounds, static_cast<long long>(round.count()));
    std::printf(
        "  bare exchange and floor: %d requests, %d replies; the window: %zu polls, %d "
        "replies\n",
        sent, answered, polled.polls().size(), polled.replies());
    for (std::size_t k = 0; k < shares.size(); ++k) {
        std::printf("  %s: %.3f %% of one core, %.2f x the empty timer\n", kNames.at(k),
                    100 * shares.at(k), shares.at(k) / shares[kEmptyTimer]);
    }
    std::printf("  the window polling / the floor: %.2f (rounds",
                shares[kWindowPolling] / shares[kFloor]);
    for (const double ratio : windowOverFloor) {
        std::printf(" %.2f", ratio);
    }
    std::printf(")\n");
    return answered > 0 && polled.replies() > 0 ? 0 : 1;
}
