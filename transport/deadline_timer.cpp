#include "transport/deadline_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>

namespace kt7604::transport {

DeadlineTimer::DeadlineTimer(std::function<void()> fired) : fired_(std::move(fired)) {
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points arm the timer directly.
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("timerfd_create failed");
    }
    handle_ = fd;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
    notifier_ = std::move(notifier);
}

DeadlineTimer::~DeadlineTimer() {
    notifier_.reset();
    ::close(static_cast<int>(handle_));
}

void DeadlineTimer::ArmAt(SteadyClock::time_point when) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    itimerspec spec{};
    // A zero value would disarm: a deadline at or before the clock's origin fires at once.
    const long long count = ns.count() > 0 ? ns.count() : 1;
    spec.it_value.tv_sec = static_cast<time_t>(count / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(count % 1'000'000'000);
    ::timerfd_settime(static_cast<int>(handle_), TFD_TIMER_ABSTIME, &spec, nullptr);
    armed_ = true;
}

void DeadlineTimer::Cancel() {
    itimerspec spec{};
    ::timerfd_settime(static_cast<int>(handle_), 0, &spec, nullptr);
    std::uint64_t expirations = 0;
    // Drops an expiry that happened before the cancel and was not read yet.
    [[maybe_unused]] const ssize_t n =
        ::read(static_cast<int>(handle_), &expirations, sizeof expirations);
    armed_ = false;
}

void DeadlineTimer::OnReadable() {
    std::uint64_t expirations = 0;
    if (::read(static_cast<int>(handle_), &expirations, sizeof expirations) != sizeof expirations ||
        !armed_) {
        return;
    }
    armed_ = false;
    fired_();
}

}  // namespace kt7604::transport
