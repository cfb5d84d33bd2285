#pragma once
// The window's repaints, batched per frame. A handler's write changes its control at once (the
// handlers read back what they wrote, and so does anyone who looks at the widget), but Qt is
// told to repaint it only when the frame the write fell in ends, and only when what the widget
// shows then differs from what it showed when the frame began. A poll's red turn at the request
// and black turn at the reply, a few milliseconds apart, so reach the screen in one paint pass;
// a value box that ends the frame as it began is not painted at all.
//
// Text boxes go one step further (qt_controls.h): while their window is shown, a handler's
// write is kept by the control and handed to the widget (Hold) only when the frame ends, and
// only where it changes what the widget shows, so that the red turn and the black turn of an
// unchanged value box cost nothing. Anything that must see the widgets as the writes left
// them (a modal message box, a screenshot) ends the frame first, and so does the operator
// reaching for a widget with a held write (a key, a click, the focus), before the widget sees
// it.
//
// Only the writes made through Write are held. Whatever else asks for a repaint (the operator
// typing, a blinking cursor, a window shown) paints as Qt always does, and a widget that has
// the keyboard focus is written plainly, since the operator is looking at it.

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

namespace kt7604 {

class RepaintBatch final : public QObject {
public:
    // What a widget shows, as far as the writes made on it can change it.
    using Look = QVariantList;
    struct Part {
        QWidget* widget;
        std::function<Look()> look;
    };

    // One display frame at 60 Hz: the longest a repaint trails the write that caused it.
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit RepaintBatch(QObject* parent) : QObject(parent) {}

    // A write that a control keeps back from its widget until the frame ends.
    class HeldWrite {
    public:
        // Hands the kept value to the widget.
        virtual void Apply() = 0;

    protected:
        ~HeldWrite() = default;
    };

    // Runs `write` with the repaints that it causes in `parts` held until the frame ends.
    void Write(std::initializer_list<Part> parts, const std::function<void()>& write);

    // Applies `write` when the frame ends (once, however often it is held in one frame).
    void Hold(HeldWrite* write);
    // Forgets a held write unapplied; its control is going.
    void Drop(HeldWrite* write);
    // The operator's keys, clicks and focus on `widget` end the frame before it sees them.
    void Watch(QWidget* widget) { widget->installEventFilter(this); }

    // Ends the frame now: the held writes are applied, and the widgets whose look changed are
    // marked for repainting.
    void EndFrame();
    bool FramePending() const { return !held_.empty() || !writes_.empty(); }

    // The frame's length; tests lengthen it to make the frame hold a whole exchange.
    void SetFrame(std::chrono::milliseconds frame) { frame_ = frame; }

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QWidget> widget;
        std::function<Look()> look;
        Look before;
    };

    void StartFrame();

    std::vector<Held> held_;
    std::vector<HeldWrite*> writes_;
    QBasicTimer timer_;
    std::chrono::milliseconds frame_ = kFrame;
};

}  // namespace kt7604
