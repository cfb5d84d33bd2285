// The commands that run on: poll on its schedule, monitor on the pushed frames, and scan over
// a range of stations.

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "commands/read_measurement.h"
#include "commands/scan.h"
#include "ctl/fault_text.h"
#include "ctl/session.h"
#include "ctl/texts.h"

namespace kt7604::ctl {

// The schedule is created before the timer is armed, because a firing leads through PollOnce to
// ArmNextPoll, which dereferences schedule_. The timer is created once and armed again for each
// later poll.
void Session::StartPoll() {
    timer_ = loop_.MakeTimer([this] { PollOnce(); });
    schedule_.emplace(transport::SteadyClock::now(),
                      std::chrono::milliseconds(options_.intervalMs));
    timer_->ArmAt(schedule_->Next(transport::SteadyClock::now()));
}

// Sends one request and lets its reply decide what follows: end the poll, send the next request at
// once, or wait for the timer. Each outcome is added to the statistics before any of these, so the
// closing summary includes the last one.
void Session::PollOnce() {
    if (Range()) {
        PollRound();
        return;
    }
    commands::ReadMeasurement(
        line_, options_.station, {},
        [this, alive = std::weak_ptr<bool>(alive_)](const commands::MeasurementOutcome& m) {
            if (alive.expired()) {
                return;
            }
            statistics_.Add(m.result);
            ++polled_;
            if (!m.reading) {
                lastFailure_ = ExitFor(m.result.outcome);
            }
            // Tested before the count, so a lost port ends the poll with the port's code even when
            // this was also the last poll asked for.
            if (!m.reading && m.result.outcome == transport::Outcome::PortError) {
                ShowPolled(m);
                EndPoll(kExitPort);
                return;
            }
            if (options_.count && polled_ >= *options_.count) {
                ShowPolled(m);
                // One answer is enough for success: three polls with two timeouts and one reading
                // end with kExitOk, while three without any answer end with the code of the last
                // failure.
                EndPoll(statistics_.answered() > 0 ? kExitOk : lastFailure_.value_or(kExitOk));
                return;
            }
            // When the next request is due at once (an interval of 0, or a cycle that ran
            // late), it goes to the line first, and this one's reading is written while the
            // sensor answers it: a slow reader of the output, a terminal or a pipe, then holds
            // back no exchange of its own.
            if (ArmNextPoll()) {
                // ArmNextPoll has already sent the following request, so this outcome is parked
                // here. If that reply were handled before the posted task, ShowPolled would write
                // the parked outcome first, and the order of the readings holds.
                unshown_ = m;
                loop_.Post([this, alive] {
                    if (!alive.expired()) {
                        ShowUnshown();
                    }
                });
                return;
            }
            ShowPolled(m);
        });
}

// Writes any parked outcome before its own, which is what keeps the output in the order of the
// requests.
void Session::ShowPolled(const commands::MeasurementOutcome& m) {
    ShowUnshown();
    if (m.reading) {
        output_.Reading(*m.reading);
    } else {
        ReportFailure(m.result, StationName());
    }
}

// The exchange empties unshown_ before ShowPolled is called. ShowPolled calls back into this
// method, and the second call must find nothing or the two would recurse without end. It also
// means a posted task that comes too late does nothing.
void Session::ShowUnshown() {
    if (std::optional<commands::MeasurementOutcome> m = std::exchange(unshown_, std::nullopt)) {
        ShowPolled(*m);
    }
}

// Returns true when the next request has already been sent, false when the timer was armed for it.
// A range is never restarted directly from here; even an overdue round goes through the timer.
bool Session::ArmNextPoll() {
    const std::uint64_t lateBefore = schedule_->late();
    const transport::SteadyClock::time_point now = transport::SteadyClock::now();
    const transport::SteadyClock::time_point next = schedule_->Next(now);
    // The schedule keeps a running total of late cycles, so only the increase is added: if late()
    // rises from 4 to 6 during Next, the statistics gain 2.
    statistics_.AddLate(schedule_->late() - lateBefore);
    if (next <= now && !Range()) {
        PollOnce();
        return true;
    }
    timer_->ArmAt(next);
    return false;
}

// The order matters: the timer is cancelled so that no further poll starts, a parked reading is
// written, and only then comes the summary. The finished_ test keeps a second call from printing
// the summary again.
void Session::EndPoll(int code, const std::string& closing) {
    if (finished_) {
        return;
    }
    if (timer_) {
        timer_->Cancel();
    }
    ShowUnshown();
    output_.PollSummary(statistics_);
    if (!closing.empty()) {
        output_.Error(static_cast<ExitCode>(code), closing);
    }
    Finish(code);
}

// Sends no request; everything happens in the handler, which is called with the bytes as they
// arrive. One delivery may complete several frames or none, hence the inner loop.
void Session::StartMonitor() {
    output_.Note(Say(Text::Listening));
    line_.SetUnsolicited(
        [this](std::span<const std::uint8_t> bytes, transport::WallClock::time_point arrived) {
            // The handler stays installed after Finish, so bytes that still arrive must not
            // produce readings after the summary.
            if (finished_) {
                return;
            }
            for (const std::vector<std::uint8_t>& frame : finder_.Feed(bytes)) {
                const auto m = commands::DecodeMeasurement(frame);
                if (!m) {
                    continue;  // a frame of fewer than five registers carries no full reading
                }
                // All frames completed by one delivery carry the same arrival time. The first byte
                // of an RTU frame is the station address.
                output_.Reading({arrived, frame[0], *m});
                // Counts decoded readings only; frames skipped above do not use up the count, and
                // frames left in the same delivery after the limit are not shown.
                ++polled_;
                if (options_.count && polled_ >= *options_.count) {
                    output_.MonitorSummary(finder_);
                    Finish(kExitOk);
                    return;
                }
            }
        });
}

// Sets the limits for each attempt, then hands Scan two handlers: `each` reports a station as its
// result comes in and `finished` settles the exit code. Unless options say otherwise, a station
// gets kScanTimeout and no retry, since silent stations are the normal case in a scan.
void Session::StartScan() {
    commands::Attempts attempts;
    attempts.timeout =
        options_.timeoutMs ? std::chrono::milliseconds(*options_.timeoutMs) : kScanTimeout;
    attempts.retries = options_.retries.value_or(0);
    // The progress line relies on terminal control sequences, so it is shown only when standard
    // error is a terminal and the format is text.
    progress_ = ::isatty(STDERR_FILENO) == 1 && options_.format == Format::Text;
    const int total = options_.last - options_.first + 1;
    commands::ScanHandlers handlers;
    handlers.each = [this, total](int station, const transport::Result& r) {
        if (progress_) {
            // Counts from the start of the range: for stations 3 to 10 the total is 8, and station
            // 5 shows as 3 of 8.
            const std::string progress =
                Say(Text::ScanProgress, {std::to_string(station - options_.first + 1),
                                         std::to_string(total), std::to_string(station)});
            // The carriage return without a newline makes each progress text overwrite the
            // previous one.
            std::fprintf(stderr, "\r%s", progress.c_str());
            std::fflush(stderr);
        }
        if (commands::Answered(r)) {
            ++answeredStations_;
            if (progress_) {
                // Returns to the first column and clears the line, so that the result does not
                // land behind leftover progress text.
                std::fputs("\r\033[K", stderr);
            }
            output_.Station(station);
        } else if (r.outcome == transport::Outcome::BadReply) {
            if (progress_) {
                std::fputs("\r\033[K", stderr);
            }
            output_.Note(FailureText(r, Say(Text::Station, {std::to_string(station)})));
        } else if (r.outcome == transport::Outcome::PortError) {
            if (progress_) {
                // A newline instead of clearing: the progress text stays visible and shows which
                // station was being tried when the port failed.
                std::fputs("\n", stderr);
            }
            portFailed_ = true;
            output_.Error(kExitPort, LinkFailureText(r.link));
        }
    };
    // Runs once the scan is over and must not finish a session that has already ended or gone. A
    // port failure takes precedence over the number of answers, so stations found before it do not
    // turn the result into a success.
    handlers.finished = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired() || finished_) {
            return;
        }
        if (progress_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        if (portFailed_) {
            Finish(kExitPort);  // reported where it happened
            return;
        }
        if (answeredStations_ == 0) {
            output_.Error(kExitTimeout,
                          Say(Text::NoneAnswered, {std::to_string(options_.first),
                                                   std::to_string(options_.last), lineText_}));
            Finish(kExitTimeout);
            return;
        }
        Finish(kExitOk);
    };
    commands::Scan(line_, options_.first, options_.last, attempts, std::move(handlers));
}

}  // namespace kt7604::ctl
