#pragma once
// The simulator's work on one thread, on the toolkit's event loop: reads the line, frames
// requests, lets the addressed station of the bus answer, shapes the replies with the
// configured faults, and pushes upload frames while the line is idle. The loop's owner stops it
// on SIGINT, SIGTERM or SIGHUP; between events it sleeps until the next deadline.

#include <deque>
#include <filesystem>
#include <vector>

#include "sim/bus.h"
#include "sim/fault_injector.h"
#include "sim/responder.h"
#include "sim/rtu_framer.h"
#include "sim/upload_schedule.h"
#include "sim/wire_log.h"
#include "toolkit/event_loop.h"

namespace kt7604::sim {

struct ServeSetup {
    int lineFd = -1;                     // non-blocking
    toolkit::EventLoop* loop = nullptr;  // which the stop signals quit with 0
    int baud = 9600;
    bool paced = false;  // each reply after the exchange's wire time at `baud`
    // A pseudo-terminal whose far end's rate is checked: a request sent at another rate than
    // `baud` is not heard.
    bool ownRateOnly = false;
    FaultOptions faults;
    std::filesystem::path statePath;  // empty: nothing is kept
};

class ServeLoop {
public:
    ServeLoop(const ServeSetup& setup, Bus& bus, WireLog& log);

    // Serves the bus until a stop signal (returns 0) or until the line fails (returns 1, with a
    // message on stderr).
    int Run();

private:
    // What is due now: a request whose silence has passed answered, writes due made, a push
    // when one is due; then the loop's next wake set. False when the line failed.
    bool Pass();

    struct PendingWrite {
        SteadyClock::time_point due;
        Frame bytes;
        const char* tag;
    };

    bool Idle() const { return !framer_.Receiving() && output_.empty(); }
    std::chrono::milliseconds SinceStart(SteadyClock::time_point now) const;
    void Answer(const Frame& request, SteadyClock::time_point now);
    // Whether the station hears `request` at the rate the far end set (noted when not).
    bool Heard(const Frame& request);
    // A reply, or a pushed upload frame under --fault-pushes, shaped by the faults and queued
    // for writing from `from` on under the log's `tag`; `what` names it when the faults drop it.
    void Queue(Frame frame, SteadyClock::time_point from, const char* tag, const char* what);
    bool ReadLine(SteadyClock::time_point& now);
    bool FlushDue(SteadyClock::time_point now);
    bool WriteOut(const PendingWrite& write);
    std::optional<SteadyClock::time_point> NextWake() const;

    ServeSetup setup_;
    Bus& bus_;
    WireLog& log_;
    RtuFramer framer_;
    Responder responder_;
    std::vector<UploadSchedule> uploads_;  // one per station of the bus
    std::deque<PendingWrite> output_;
    SteadyClock::time_point start_;
    toolkit::LoopTimer* wake_ = nullptr;  // while running
};

}  // namespace kt7604::sim
