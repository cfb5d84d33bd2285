/*
 * Does the same watching with a Windows event handle, which QWinEventNotifier waits on inside Qt's
 * event loop.
 */
#include "ctl/interrupt_watch.h"

#include <windows.h>
#include <QWinEventNotifier>

namespace kt7604::ctl {

namespace {

constexpr platform::ControlSignal kInterrupts[] = {platform::ControlSignal::Interrupt,
                                                   platform::ControlSignal::Terminate};

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> interrupted)
    : inbox_(kInterrupts), interrupted_(std::move(interrupted)) {
    if (!inbox_.ok()) {
        return;
    }
    auto notifier = std::make_unique<QWinEventNotifier>(reinterpret_cast<HANDLE>(inbox_.Handle()));
    QObject::connect(notifier.get(), &QWinEventNotifier::activated, [this] {
        // Several signals taken at once make a single call, and a wake-up with an empty inbox
        // makes none.
        if (!inbox_.Take().empty()) {
            interrupted_();
        }
    });
    notifier_ = std::move(notifier);
}

InterruptWatch::~InterruptWatch() {
    // Goes first, while the inbox's handle and the callback its handler uses still exist.
    notifier_.reset();
}

}  // namespace kt7604::ctl
