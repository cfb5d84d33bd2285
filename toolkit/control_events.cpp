/*
 * Hands the signals collected by the platform's inbox to a callback, from the event loop whenever
 * the inbox's handle is readable; when the inbox could not be set up, nothing is watched.
 */
#include "toolkit/control_events.h"

#include <memory>

namespace kt7604::toolkit {

ControlEvents::ControlEvents(EventLoop& loop, std::span<const platform::ControlSignal> watched,
                             std::function<void(platform::ControlSignal)> came)
    : loop_(loop), inbox_(watched), came_(std::move(came)) {
    if (!inbox_.ok()) {
        return;
    }
    watch_ = loop_.Watch(inbox_.Handle(), true, false, [this](const Readiness&) {
        for (const platform::ControlSignal signal : inbox_.Take()) {
            if (came_) {
                came_(signal);
            }
        }
    });
}

ControlEvents::~ControlEvents() {
    // Watch ids start at 1, so zero means the constructor returned before making a watch.
    if (watch_ != 0) {
        loop_.Unwatch(watch_);
    }
}

}  // namespace kt7604::toolkit
