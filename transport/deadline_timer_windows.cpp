#include <windows.h>

#include <QWinEventNotifier>
#include <algorithm>
#include <stdexcept>

#include "transport/deadline_timer.h"

namespace kt7604::transport {
namespace {

// Newer than MinGW's headers: the value Windows 10 1803 and later take.
constexpr DWORD kHighResolution = 0x00000002;

HANDLE Timer(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

DeadlineTimer::DeadlineTimer(std::function<void()> fired) : fired_(std::move(fired)) {
    // A high-resolution timer where the system has them (Windows 10 1803 and later), else the
    // ordinary one, which the system's timer resolution rounds.
    HANDLE timer = ::CreateWaitableTimerExW(
        nullptr, nullptr, CREATE_WAITABLE_TIMER_MANUAL_RESET | kHighResolution, TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_MANUAL_RESET,
                                         TIMER_ALL_ACCESS);
    }
    if (timer == nullptr) {
        throw std::runtime_error("CreateWaitableTimerEx failed");
    }
    handle_ = reinterpret_cast<std::intptr_t>(timer);
    auto notifier = std::make_unique<QWinEventNotifier>(timer);
    notifier->setEnabled(false);
    QObject::connect(notifier.get(), &QWinEventNotifier::activated, [this] { OnReadable(); });
    notifier_ = std::move(notifier);
}

DeadlineTimer::~DeadlineTimer() {
    notifier_.reset();
    ::CancelWaitableTimer(Timer(handle_));
    ::CloseHandle(Timer(handle_));
}

void DeadlineTimer::ArmAt(SteadyClock::time_point when) {
    // A relative due time, negative, in units of 100 ns; one unit at the least, so that a
    // deadline already passed fires at once.
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when - SteadyClock::now());
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<long long>(left.count() / 100, 1);
    ::SetWaitableTimer(Timer(handle_), &due, 0, nullptr, nullptr, FALSE);
    static_cast<QWinEventNotifier*>(notifier_.get())->setEnabled(true);
    armed_ = true;
}

void DeadlineTimer::Cancel() {
    ::CancelWaitableTimer(Timer(handle_));
    static_cast<QWinEventNotifier*>(notifier_.get())->setEnabled(false);
    armed_ = false;
}

void DeadlineTimer::OnReadable() {
    // A manual-reset timer stays signalled until it is set or cancelled again.
    ::CancelWaitableTimer(Timer(handle_));
    static_cast<QWinEventNotifier*>(notifier_.get())->setEnabled(false);
    if (!armed_) {
        return;
    }
    armed_ = false;
    fired_();
}

}  // namespace kt7604::transport
