#include "sim/loop_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace kt7604::sim {

std::optional<SteadyClock::time_point> Earlier(std::optional<SteadyClock::time_point> a,
                                               std::optional<SteadyClock::time_point> b) {
    if (!a || (b && *b < *a)) {
        return b;
    }
    return a;
}

std::optional<SteadyClock::time_point> EarliestWake(
    std::optional<SteadyClock::time_point> framing,
    std::optional<SteadyClock::time_point> firstWrite, std::span<const UploadSchedule> uploads,
    bool idle) {
    std::optional<SteadyClock::time_point> wake = Earlier(framing, firstWrite);
    if (idle) {
        for (const UploadSchedule& upload : uploads) {
            wake = Earlier(wake, upload.Due());
        }
    }
    return wake;
}

Woken WaitForEvents(std::span<pollfd> fds, std::size_t signal, platform::SignalInbox& signals,
                    std::optional<SteadyClock::time_point> wake, WireLog& log) {
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (wake) {
        const auto wait = std::max(std::chrono::nanoseconds(0),
                                   std::chrono::nanoseconds(*wake - SteadyClock::now()));
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
        timeoutPtr = &timeout;
    }
    for (pollfd& p : fds) {
        p.revents = 0;
    }
    if (::ppoll(fds.data(), fds.size(), timeoutPtr, nullptr) < 0) {
        if (errno == EINTR) {
            return Woken::Ready;
        }
        std::cerr << "kt7604-sim: poll failed: " << std::strerror(errno) << std::endl;
        return Woken::Failed;
    }
    if (fds[signal].revents & POLLIN) {
        const std::vector<platform::ControlSignal> came = signals.Take();
        if (!came.empty()) {
            log.Note("stopped by " + platform::DescribeSignal(came.front()));
        }
        return Woken::Stopped;
    }
    return Woken::Ready;
}

}  // namespace kt7604::sim
