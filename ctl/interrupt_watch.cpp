/*
 * Brings signals into Qt's event loop: a notifier watches the inbox's descriptor and its handler
 * calls back.
 */
#include "ctl/interrupt_watch.h"

#include <QSocketNotifier>

namespace kt7604::ctl {

namespace {

constexpr platform::ControlSignal kInterrupts[] = {platform::ControlSignal::Interrupt,
                                                   platform::ControlSignal::Terminate};

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> interrupted)
    : inbox_(kInterrupts), interrupted_(std::move(interrupted)) {
    // Without a working inbox there is nothing to watch, and the callback is never called.
    if (!inbox_.ok()) {
        return;
    }
    auto notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(inbox_.Handle()),
                                                      QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
        if (!inbox_.Take().empty()) {
            interrupted_();
        }
    });
    notifier_ = std::move(notifier);
}

InterruptWatch::~InterruptWatch() {
    // Members are destroyed in reverse order, so interrupted_ would otherwise go before the
    // notifier whose handler calls it.
    notifier_.reset();
}

}  // namespace kt7604::ctl
