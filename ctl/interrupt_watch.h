#pragma once
// Ctrl+C (SIGINT) and SIGTERM as an event on Qt's event loop: the platform's signal inbox
// holds them, the loop reads it and calls back, so the program ends its work in order (poll
// prints its statistics) instead of dying inside a write.

#include <QObject>
#include <functional>
#include <memory>

#include "platform/control_signals.h"

namespace kt7604::ctl {

class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> interrupted);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    platform::SignalInbox inbox_;
    // What tells the loop that the inbox holds a signal: a QSocketNotifier on the inbox's
    // descriptor on POSIX systems, a QWinEventNotifier on its event on Windows.
    std::unique_ptr<QObject> notifier_;
    std::function<void()> interrupted_;
};

}  // namespace kt7604::ctl
