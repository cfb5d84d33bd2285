/*
 * Runs the stations' side of a line from one event loop. Bytes read from the line go through the
 * framer to Answer, which turns a request into timed writes in output_, and FlushDue sends those
 * whose time has come. Pass does the work that time alone brings about: a frame ended by silence,
 * due writes and upload pushes; then it arms the one timer for the next deadline. Run ties these
 * steps to the loop and must set wake_ before the first Pass. A failed line travels up as false
 * and ends the loop with 1.
 */
#include "sim/serve_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "modbus/hex_text.h"
#include "sim/loop_wait.h"

#include "sim/line_speed.h"
#include "sim/station_line.h"

namespace kt7604::sim {

// The bus and the log are held by reference and must outlive this object. uploads_ is sized once
// here and Pass indexes it by station, so the bus must not gain stations later.
ServeLoop::ServeLoop(const ServeSetup& setup, Bus& bus, WireLog& log)
    : setup_(setup),
      bus_(bus),
      log_(log),
      framer_(InterFrameSilence(setup.baud)),
      responder_(bus, log, setup.faults, ReplyFraming::Rtu, setup.statePath),
      uploads_(bus.size()),
      start_(SteadyClock::now()) {}

std::chrono::milliseconds ServeLoop::SinceStart(SteadyClock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
}

bool ServeLoop::Heard(const Frame& request) {
    if (!setup_.ownRateOnly) {
        return true;
    }
    // A request sent at another rate reaches a real sensor as garbage; it answers nothing.
    const std::optional<int> far = FarEndRate(setup_.lineFd);
    // When the far end's rate can't be told, the request counts as heard.
    if (!far || *far == setup_.baud) {
        return true;
    }
    log_.Note("not heard (the far end set the line to " + std::to_string(*far) +
              " baud, this station listens at " + std::to_string(setup_.baud) +
              "):" + ReceivedText(request));
    return false;
}

void ServeLoop::Answer(const Frame& request, SteadyClock::time_point now) {
    if (!Heard(request)) {
        return;
    }
    log_.Bytes("rx", request);
    std::optional<Frame> reply = responder_.Reply(request, SinceStart(now));
    // The twins' replies are fetched before the check below, but they go out only when there is a
    // first reply.
    std::vector<Frame> late = responder_.LateReplies();
    if (!reply) {
        return;
    }
    SteadyClock::time_point from = now;
    if (setup_.paced) {
        // Counted from the moment the request's bytes came in, as it was handed to the line.
        from += std::chrono::duration_cast<SteadyClock::duration>(
            ExchangeWireTime(setup_.baud, request.size(), reply->size()));
    }
    Queue(std::move(*reply), from, "tx", "reply");
    // A second sensor at the address answers too, a little later.
    for (Frame& twin : late) {
        // The lag adds up: a second twin would start two lags after the first reply's start.
        from += kTwinLag;
        Queue(std::move(twin), from, "tx", "reply");
    }
}

void ServeLoop::Queue(Frame frame, SteadyClock::time_point from, const char* tag,
                      const char* what) {
    // Shape may split a frame into several writes, or return none when a fault drops it. Each
    // delay counts from the write before it: delays of 0 and 10 ms give writes at `from` and at
    // `from` + 10 ms.
    const std::vector<TimedWrite> writes = responder_.Shape(std::move(frame), what);
    SteadyClock::time_point due = from;
    for (const TimedWrite& write : writes) {
        due += write.after;
        output_.push_back(PendingWrite{due, write.bytes, tag});
    }
}

bool ServeLoop::WriteOut(const PendingWrite& write) {
    std::span<const std::uint8_t> rest = write.bytes;
    log_.Bytes(write.tag, rest);
    while (!rest.empty()) {
        const ssize_t n = ::write(setup_.lineFd, rest.data(), rest.size());
        if (n > 0) {
            // A write may take only part of the frame; the loop goes on with what is left.
            rest = rest.subspan(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nobody drains the line (the tool is not attached): drop, as a wire would.
            log_.Note("line full: " + std::to_string(rest.size()) + " bytes not sent");
            return true;
        } else {
            std::cerr << "kt7604-sim: writing to the line failed: " << std::strerror(errno)
                      << std::endl;
            return false;
        }
    }
    return true;
}

bool ServeLoop::FlushDue(SteadyClock::time_point now) {
    // Writes leave strictly in queue order. One that is not due yet holds back those behind it,
    // even if their own time has come.
    while (!output_.empty() && output_.front().due <= now) {
        if (!WriteOut(output_.front())) {
            return false;
        }
        // WriteOut works on a reference to the front entry, so the entry is removed only
        // afterwards.
        output_.pop_front();
    }
    return true;
}

bool ServeLoop::ReadLine(SteadyClock::time_point& now) {
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = ::read(setup_.lineFd, buffer, sizeof buffer);
        if (n > 0) {
            // The caller's time is moved forward too, so that the FlushDue after this call sees
            // replies queued from this moment as due.
            now = SteadyClock::now();
            for (const Frame& frame :
                 framer_.Feed(std::span(buffer, static_cast<std::size_t>(n)), now)) {
                Answer(frame, now);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An empty line is the normal way out of this loop, which is why the descriptor must be
        // non-blocking. A read of 0 bytes falls through and counts as a lost line.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        std::cerr << "kt7604-sim: the line went away"
                  << (n < 0 ? std::string(": ") + std::strerror(errno) : std::string())
                  << std::endl;
        return false;
    }
}

std::optional<SteadyClock::time_point> ServeLoop::NextWake() const {
    return EarliestWake(framer_.Deadline(),
                        output_.empty() ? std::nullopt : std::optional(output_.front().due),
                        uploads_, Idle());
}

bool ServeLoop::Pass() {
    {
        const SteadyClock::time_point now = SteadyClock::now();
        if (std::optional<Frame> frame = framer_.Expire(now)) {
            Answer(*frame, now);
        }
        if (!FlushDue(now)) {
            return false;
        }
        // At most one push per pass: a frame on the line makes it busy for the others.
        bool pushed = false;
        for (std::size_t i = 0; i < bus_.size(); ++i) {
            const BusStation& s = bus_.at(i);
            UploadSchedule& upload = uploads_[i];
            upload.Follow(!s.silent && s.station.UploadActive(), s.station.UploadInterval(), now);
            // Idle is asked again for each station, since a push queued for an earlier one fills
            // output_. A direct write leaves output_ empty, so `pushed` is what stops a second
            // push then.
            if (!pushed && Idle() && upload.Due() && *upload.Due() <= now) {
                Frame frame = s.station.UploadFrame(SinceStart(now));
                if (setup_.faults.pushes) {
                    Queue(std::move(frame), now, "push", "push");
                } else if (!WriteOut(PendingWrite{now, std::move(frame), "push"})) {
                    return false;
                }
                upload.Pushed(now);
                pushed = true;
            }
        }
    }
    // The wake is worked out last, after the steps above have changed the framer, the queue and
    // the schedules it depends on.
    if (const std::optional<SteadyClock::time_point> wake = NextWake()) {
        wake_->ArmAt(*wake);
    } else {
        wake_->Cancel();
    }
    return true;
}

int ServeLoop::Run() {
    toolkit::EventLoop& loop = *setup_.loop;
    toolkit::LoopTimer wake(loop, [this, &loop] {
        if (!Pass()) {
            loop.Quit(1);
        }
    });
    wake_ = &wake;
    const toolkit::EventLoop::WatchId line =
        loop.Watch(setup_.lineFd, true, false, [this, &loop](const toolkit::Readiness& r) {
            SteadyClock::time_point now = SteadyClock::now();
            // Readable is tested before failed, so bytes that arrived before a hang-up are still
            // read.
            if (r.readable) {
                if (!ReadLine(now) || !FlushDue(now)) {
                    loop.Quit(1);
                    return;
                }
            } else if (r.failed) {
                std::cerr << "kt7604-sim: the line hung up" << std::endl;
                loop.Quit(1);
                return;
            }
            if (!Pass()) {
                loop.Quit(1);
            }
        });
    // The first Pass runs inside the loop, where Quit can take effect; it arms the timer even if
    // the line stays quiet.
    loop.Post([this, &loop] {
        if (!Pass()) {
            loop.Quit(1);
        }
    });
    const int code = loop.Run();
    loop.Unwatch(line);
    // The timer is a local of this function, so the pointer must not outlast it.
    wake_ = nullptr;
    return LoopStatus(loop, code);
}

}  // namespace kt7604::sim
