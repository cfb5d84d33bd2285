/*
 * Turns the watched stop signals into something a loop can poll. The constructor blocks them for
 * the calling thread and opens a signalfd over the same set; Take() drains that descriptor, and
 * the destructor puts the earlier mask back. The mask belongs to a thread and is inherited by the
 * threads it starts, so the inbox has to exist before they do: a thread with the signals unblocked
 * could still take them the usual way.
 */
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/control_signals.h"

namespace kt7604::platform {
namespace {

int Number(ControlSignal signal) {
    switch (signal) {
        case ControlSignal::Interrupt:
            return SIGINT;
        case ControlSignal::Terminate:
            return SIGTERM;
        case ControlSignal::Hangup:
            return SIGHUP;
    }
    // A value that matches no case counts as a request to terminate.
    return SIGTERM;
}

}  // namespace

std::string DescribeSignal(ControlSignal signal) {
    return ::strsignal(Number(signal));
}

// The signals are blocked and read from a signalfd: a signal that comes at any moment waits
// there for the loop, with nothing run inside a handler.
struct SignalInbox::State {
    sigset_t mask{};
    sigset_t before{};
    int fd = -1;
    // Kept apart from `fd`: when signalfd fails the mask has already changed and must still be
    // restored.
    bool blocked = false;
    std::string error;
};

SignalInbox::SignalInbox(std::span<const ControlSignal> watched)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    ::sigemptyset(&s.mask);
    for (ControlSignal signal : watched) {
        ::sigaddset(&s.mask, Number(signal));
    }
    if (::pthread_sigmask(SIG_BLOCK, &s.mask, &s.before) != 0) {
        s.error = std::string("cannot block the stop signals: ") + std::strerror(errno);
        return;
    }
    s.blocked = true;
    s.fd = ::signalfd(-1, &s.mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (s.fd < 0) {
        s.error = std::string("cannot watch the stop signals: ") + std::strerror(errno);
    }
}

SignalInbox::~SignalInbox() {
    State& s = *state_;
    if (s.fd >= 0) {
        // Those still waiting are dropped first: unblocked, they would take their usual effect.
        Take();
        ::close(s.fd);
    }
    if (s.blocked) {
        ::pthread_sigmask(SIG_SETMASK, &s.before, nullptr);
    }
}

bool SignalInbox::ok() const {
    return state_->fd >= 0;
}

const std::string& SignalInbox::Error() const {
    return state_->error;
}

NativeHandle SignalInbox::Handle() const {
    return state_->fd;
}

std::vector<ControlSignal> SignalInbox::Take() {
    std::vector<ControlSignal> taken;
    if (state_->fd < 0) {
        return taken;
    }
    signalfd_siginfo info{};
    // The descriptor is nonblocking, so read fails once nothing waits and that ends the loop.
    // Standard signals do not queue: two SIGINT before one call come back as a single Interrupt.
    while (::read(state_->fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int number = static_cast<int>(info.ssi_signo);
        for (ControlSignal signal :
             {ControlSignal::Interrupt, ControlSignal::Terminate, ControlSignal::Hangup}) {
            if (Number(signal) == number) {
                taken.push_back(signal);
            }
        }
    }
    return taken;
}

void IgnoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kt7604::platform
