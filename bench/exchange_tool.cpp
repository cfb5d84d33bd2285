/*
 * Measures the tool's own serial port and poll code, with a plain window in place of the real one.
 * Requests are chained by events: send() starts the first, and the port's handler checks the shown
 * reply, records its time and sends the next. The handler, the watchdog and send() share the local
 * counters and the event loop, which quits on the last reply, a wrong reply or a stall.
 */
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "bench/exchange_clients.h"
#include "bench/process_usage.h"
#include "serial/device_names.h"
#include "tests/support/plain_window.h"
#include "window_engine/reply_handler.h"
#include "window_engine/transmit.h"
#include "window_port/qt_serial_port.h"

namespace kt7604::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int16_t kPort = 1;
// What txtState shows for a whole reply of five registers from station 1: " 01 03 0A ...".
constexpr std::size_t kReplyTextLength = 15 * 3;
constexpr std::string_view kReplyTextStart = " 01 03 0A";

}  // namespace

ExchangeRun RunToolClient(const std::string& device, const ExchangePlan& plan) {
    ExchangeRun run;
    ::setenv(PortDeviceVariable(kPort).c_str(), device.c_str(), 1);
    ExchangeState state;
    QtSerialPort port;
    testing::PlainWindow window;
    Form form{window, port, state};
    // The port is opened by number, so the device variable must be set before this.
    if (!port.SetCommPort(kPort) || !port.SetSettings("9600,N,8,1") || !port.SetPortOpen(true)) {
        run.error = "QtSerialPort cannot open " + device;
        return run;
    }
    state.linkActive = true;

    const PollPayload payload{1, 3, 0, 0, 0, 5};
    const int total = plan.warmUp + plan.count;
    run.roundTripsUs.reserve(static_cast<std::size_t>(plan.count));
    QEventLoop loop;
    int replies = 0;
    Clock::time_point sentAt;
    // These starting values stand only when warmUp is 0, because the handler first compares
    // replies after raising it to 1.
    Clock::time_point started = Clock::now();
    double cpuAtStart = SelfCpuSeconds();

    // What the single query does around SendPoll: the request text and the reply box start
    // empty.
    const auto send = [&] {
        state.commandText.clear();
        window.state.SetText("");
        sentAt = Clock::now();
        SendPoll(form, payload, kAwaitData);
    };
    port.SetOnComm([&] {
        // OnComm runs before the clock is read, so a round trip includes handling the reply and
        // showing its text.
        OnComm(form);
        const Clock::time_point now = Clock::now();
        if (window.state.text.size() != kReplyTextLength ||
            !window.state.text.starts_with(kReplyTextStart)) {
            run.error =
                "reply " + std::to_string(replies) + " shown as \"" + window.state.text + "\"";
            loop.quit();
            return;
        }
        ++replies;
        if (replies > plan.warmUp) {
            run.roundTripsUs.push_back(
                std::chrono::duration<double, std::micro>(now - sentAt).count());
        } else if (replies == plan.warmUp) {
            // With warmUp 20, the 20th reply starts the totals and the 21st is the first one
            // recorded.
            started = now;
            cpuAtStart = SelfCpuSeconds();
        }
        if (replies == total) {
            run.seconds = std::chrono::duration<double>(now - started).count();
            run.cpuSeconds = SelfCpuSeconds() - cpuAtStart;
            loop.quit();
            return;
        }
        // Sending only from here keeps a single request outstanding, which lets one sentAt serve
        // them all.
        send();
    });

    // A stalled exchange ends the run; checked once a second so that no timer is restarted
    // on the measured path.
    QTimer watchdog;
    // -1 matches no count, so the first check never reports a stall; without any reply the run
    // ends at the second, after about two seconds.
    int repliesAtLastCheck = -1;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        if (replies == repliesAtLastCheck) {
            run.error = "no reply to request " + std::to_string(replies);
            loop.quit();
        }
        repliesAtLastCheck = replies;
    });
    watchdog.start(1000);

    send();
    loop.exec();
    // The handler refers to locals of this function, so it is detached before the port closes.
    port.SetOnComm({});
    port.SetPortOpen(false);
    return run;
}

}  // namespace kt7604::bench
