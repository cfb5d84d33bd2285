/*
 * Turns console control events into signals for a waiting loop. Windows hands OnControl nothing
 * but an event type, so the handler finds the inbox through one file-wide pointer; it queues the
 * signal and sets the event, and Take() empties the queue. With a single pointer, one inbox at a
 * time receives events: a second one would take it over.
 */
#include <windows.h>

#include <mutex>

#include "platform/control_signals.h"

namespace kt7604::platform {
namespace {

// The console's control handler runs on a thread of its own: it records the event under the
// lock and sets the inbox's event, which the loop waits on.
struct Shared {
    std::mutex lock;
    std::vector<ControlSignal> waiting;
    // Indexed by the integer value of a ControlSignal, so the watched values have to stay within 0
    // to 2.
    bool wanted[3] = {false, false, false};
    HANDLE ready = nullptr;
};

Shared* shared = nullptr;

// Folds five console events into three signals, so CTRL_BREAK_EVENT arrives as Interrupt just as
// CTRL_C_EVENT does. For any other type it returns false and leaves `signal` as it was.
bool Kind(DWORD type, ControlSignal& signal) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            signal = ControlSignal::Interrupt;
            return true;
        case CTRL_CLOSE_EVENT:
            signal = ControlSignal::Hangup;
            return true;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal = ControlSignal::Terminate;
            return true;
        default:
            return false;
    }
}

BOOL WINAPI OnControl(DWORD type) {
    ControlSignal signal{};
    if (shared == nullptr || !Kind(type, signal)) {
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(shared->lock);
    if (!shared->wanted[static_cast<int>(signal)]) {
        // FALSE passes an unwatched event on to the next handler, in the end the system's own,
        // which ends the process.
        return FALSE;
    }
    shared->waiting.push_back(signal);
    SetEvent(shared->ready);
    return TRUE;
}

}  // namespace

std::string DescribeSignal(ControlSignal signal) {
    switch (signal) {
        case ControlSignal::Interrupt:
            return "Interrupt";
        case ControlSignal::Terminate:
            return "Terminated";
        case ControlSignal::Hangup:
            return "Hangup";
    }
    return "Terminated";
}

struct SignalInbox::State {
    Shared shared;
    std::string error;
    bool installed = false;
};

SignalInbox::SignalInbox(std::span<const ControlSignal> watched)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    for (ControlSignal signal : watched) {
        s.shared.wanted[static_cast<int>(signal)] = true;
    }
    // Manual reset: ready until Take() has taken what waits.
    s.shared.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s.shared.ready == nullptr) {
        s.error = "cannot watch the stop signals: CreateEvent failed";
        return;
    }
    // Set before the handler is registered, since an event may arrive as soon as registration
    // succeeds.
    shared = &s.shared;
    if (!SetConsoleCtrlHandler(OnControl, TRUE)) {
        s.error = "cannot watch the stop signals: SetConsoleCtrlHandler failed";
        shared = nullptr;
        return;
    }
    s.installed = true;
}

SignalInbox::~SignalInbox() {
    State& s = *state_;
    if (s.installed) {
        SetConsoleCtrlHandler(OnControl, FALSE);
    }
    shared = nullptr;
    if (s.shared.ready != nullptr) {
        CloseHandle(s.shared.ready);
    }
}

bool SignalInbox::ok() const {
    return state_->installed;
}

const std::string& SignalInbox::Error() const {
    return state_->error;
}

NativeHandle SignalInbox::Handle() const {
    return reinterpret_cast<NativeHandle>(state_->shared.ready);
}

std::vector<ControlSignal> SignalInbox::Take() {
    // The swap and the reset share the handler's lock. Without it, a signal queued between the two
    // would stay in `waiting` with its event cleared, and the loop would not wake for it.
    std::lock_guard<std::mutex> hold(state_->shared.lock);
    std::vector<ControlSignal> taken;
    taken.swap(state_->shared.waiting);
    if (state_->shared.ready != nullptr) {
        ResetEvent(state_->shared.ready);
    }
    return taken;
}

// Windows has no SIGPIPE: a write to a broken pipe just fails with an error.
void IgnoreBrokenPipes() {}

}  // namespace kt7604::platform
