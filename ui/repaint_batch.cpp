/*
 * Gathers writes and repaints until one timer, an operator's event or a direct call ends the
 * frame. Write records each widget's look in held_ and Hold queues kept writes in writes_; both
 * start the timer. EndFrame applies the queue, then updates the widgets whose look differs.
 */
#include "ui/repaint_batch.h"

#include <QEvent>
#include <QTimerEvent>
#include <algorithm>

namespace kt7604 {

void RepaintBatch::Write(std::initializer_list<Part> parts, const std::function<void()>& write) {
    std::vector<QWidget*> held;
    held.reserve(parts.size());
    for (const Part& part : parts) {
        QWidget* widget = part.widget;
        // A widget whose updates are already off is left out, as lifting the attribute below would
        // turn them on too early.
        if (widget->hasFocus() || !widget->updatesEnabled()) {
            continue;
        }
        // Only the first look in a frame is kept, so black, red, black compares as unchanged.
        const auto known = std::find_if(held_.begin(), held_.end(),
                                        [widget](const Held& h) { return h.widget == widget; });
        if (known == held_.end()) {
            held_.push_back({widget, part.look, part.look()});
        }
        // The attribute alone, not setUpdatesEnabled: that would pass it on to the children
        // and, when lifted, repaint the widget whatever it shows.
        widget->setAttribute(Qt::WA_UpdatesDisabled, true);
        held.push_back(widget);
    }
    write();
    for (QWidget* widget : held) {
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    if (!held_.empty()) {
        StartFrame();
    }
}

void RepaintBatch::Hold(HeldWrite* write) {
    if (std::find(writes_.begin(), writes_.end(), write) == writes_.end()) {
        writes_.push_back(write);
    }
    StartFrame();
}

void RepaintBatch::Drop(HeldWrite* write) {
    std::erase(writes_, write);
}

void RepaintBatch::StartFrame() {
    // A running timer is not restarted, so further writes cannot put off the frame's end.
    if (!timer_.isActive()) {
        timer_.start(static_cast<int>(frame_.count()), Qt::PreciseTimer, this);
    }
}

void RepaintBatch::EndFrame() {
    std::vector<HeldWrite*> writes;
    // Held writes go first, so the looks compared below include them.
    writes.swap(writes_);
    for (HeldWrite* write : writes) {
        write->Apply();
    }
    timer_.stop();
    std::vector<Held> frame;
    frame.swap(held_);
    for (const Held& h : frame) {
        // The pointer is null if the widget was destroyed during the frame.
        if (h.widget != nullptr && h.look() != h.before) {
            h.widget->update();
        }
    }
}

void RepaintBatch::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) {
        EndFrame();
    } else {
        QObject::timerEvent(event);
    }
}

bool RepaintBatch::eventFilter(QObject* watched, QEvent* event) {
    if (!writes_.empty()) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                EndFrame();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kt7604
