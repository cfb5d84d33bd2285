#include "sim/serve_loop.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "sim/request_parser.h"
#include "sim/state_file.h"

namespace kt7604::sim {
namespace {

// Why the station kept quiet about a frame, for the log.
std::string Silence(std::span<const std::uint8_t> frame, std::uint8_t address) {
    const std::optional<Request> request = ParseRequest(frame);
    if (!request) {
        return "no reply: wrong check code or too short";
    }
    return "no reply: for station " + std::to_string(request->station) + ", this is " +
           std::to_string(address);
}

}  // namespace

ServeLoop::ServeLoop(const ServeSetup& setup, Station& station, TrafficLog& log)
    : setup_(setup),
      station_(station),
      log_(log),
      framer_(InterFrameSilence(setup.baud)),
      faults_(setup.faults),
      start_(SteadyClock::now()) {}

std::chrono::milliseconds ServeLoop::SinceStart(SteadyClock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
}

void ServeLoop::Answer(const Frame& request, SteadyClock::time_point now) {
    log_.Bytes("rx", request);
    const StationSettings before = station_.settings();
    std::optional<Frame> reply = station_.Handle(request, SinceStart(now));
    if (station_.settings() != before) {
        Persist();
    }
    if (!reply) {
        log_.Note(Silence(request, before.address));
        return;
    }
    const std::vector<TimedWrite> writes = faults_.Shape(std::move(*reply));
    if (writes.empty()) {
        log_.Note("reply dropped (fault injection)");
    }
    SteadyClock::time_point due = now;
    for (const TimedWrite& write : writes) {
        due += write.after;
        output_.push_back(PendingWrite{due, write.bytes, "tx"});
    }
}

void ServeLoop::Persist() {
    if (setup_.statePath.empty()) {
        return;
    }
    std::string error;
    if (!SaveState(setup_.statePath, station_.settings(), error)) {
        std::cerr << "kt7604-sim: " << error << std::endl;
    }
}

bool ServeLoop::WriteOut(const PendingWrite& write) {
    std::span<const std::uint8_t> rest = write.bytes;
    log_.Bytes(write.tag, rest);
    while (!rest.empty()) {
        const ssize_t n = ::write(setup_.lineFd, rest.data(), rest.size());
        if (n > 0) {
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
    while (!output_.empty() && output_.front().due <= now) {
        if (!WriteOut(output_.front())) {
            return false;
        }
        output_.pop_front();
    }
    return true;
}

bool ServeLoop::ReadLine(SteadyClock::time_point& now) {
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = ::read(setup_.lineFd, buffer, sizeof buffer);
        if (n > 0) {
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
    std::optional<SteadyClock::time_point> wake = framer_.Deadline();
    auto consider = [&wake](std::optional<SteadyClock::time_point> t) {
        if (t && (!wake || *t < *wake)) {
            wake = t;
        }
    };
    if (!output_.empty()) {
        consider(output_.front().due);
    }
    if (Idle()) {
        consider(uploads_.Due());
    }
    return wake;
}

int ServeLoop::Run() {
    for (;;) {
        SteadyClock::time_point now = SteadyClock::now();
        if (std::optional<Frame> frame = framer_.Expire(now)) {
            Answer(*frame, now);
        }
        if (!FlushDue(now)) {
            return 1;
        }
        uploads_.Follow(station_.UploadActive(), station_.UploadInterval(), now);
        if (Idle() && uploads_.Due() && *uploads_.Due() <= now) {
            if (!WriteOut(PendingWrite{now, station_.UploadFrame(SinceStart(now)), "push"})) {
                return 1;
            }
            uploads_.Pushed(now);
        }

        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (const std::optional<SteadyClock::time_point> wake = NextWake()) {
            const auto wait = std::max(std::chrono::nanoseconds(0),
                                       std::chrono::nanoseconds(*wake - SteadyClock::now()));
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
            timeoutPtr = &timeout;
        }
        pollfd fds[2] = {{setup_.lineFd, POLLIN, 0}, {setup_.signalFd, POLLIN, 0}};
        if (::ppoll(fds, 2, timeoutPtr, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::cerr << "kt7604-sim: poll failed: " << std::strerror(errno) << std::endl;
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(setup_.signalFd, &info, sizeof info) == sizeof info) {
                log_.Note(std::string("stopped by ") +
                          ::strsignal(static_cast<int>(info.ssi_signo)));
            }
            return 0;
        }
        if (fds[0].revents & POLLIN) {
            if (!ReadLine(now) || !FlushDue(now)) {
                return 1;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            std::cerr << "kt7604-sim: the line hung up" << std::endl;
            return 1;
        }
    }
}

}  // namespace kt7604::sim
