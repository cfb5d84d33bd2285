#pragma once
// Helpers of the painting tests: paint events counted per widget, a window's pixels as Qt put
// them into its backing store, and where two pictures differ.

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QWidget>
#include <string>

namespace kt7604::testing {

// Counts the paint events that a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
        }
        return false;
    }

private:
    int paints_ = 0;
};

// Makes `window` the active window, lets every repaint that is due run, and returns the
// pixels of its backing store. False in `ok` when the window did not become active.
QImage ShotOfActive(QWidget& window, bool& ok);

// Gives `label` a new caption and runs the loop until it has been painted: every repaint asked
// for before it has been painted by then, in that pass or an earlier one. False when it is
// not painted in time.
bool PaintedUpTo(QLabel* label);

// Empty when both pictures are alike; otherwise how many pixels differ and the first of them.
std::string Differences(const QImage& a, const QImage& b);

}  // namespace kt7604::testing
