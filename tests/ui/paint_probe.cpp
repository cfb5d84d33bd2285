/*
 * Drives the Qt event loop until a window is active or a label has been painted, and compares the
 * resulting pictures pixel by pixel. Both waits report a timeout through a bool, so callers must
 * check it; the picture is grabbed even when activation failed.
 */
#include "tests/ui/paint_probe.h"

#include <QApplication>
#include <QScreen>

#include "tests/support/qt_wait.h"

namespace kt7604::testing {

QImage ShotOfActive(QWidget& window, bool& ok) {
    window.activateWindow();
    ok = WaitUntil([&window] { return window.isActiveWindow(); });
    // The activation's own repaints (the focus frame, the palette of the active group) are
    // posted; run them before looking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Handling window-system events above can post further events; this pass delivers those too.
    QCoreApplication::sendPostedEvents();
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

bool PaintedUpTo(QLabel* label) {
    PaintCounter paints(label);
    // Text that is no number counts as 0, so "12" becomes "13" and "abc" becomes "1". The text has
    // to change, since QLabel ignores an equal one and would not repaint.
    label->setText(QString::number(label->text().toLongLong() + 1));
    return WaitUntil([&paints] { return paints.paints() > 0; });
}

std::string Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return "sizes differ";
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (count == 0) {
                    // Rows are scanned top down, so two differences starting at x 3, y 0 give "2
                    // pixels differ, the first at (3,0)".
                    first = " pixels differ, the first at (" + std::to_string(x) + "," +
                            std::to_string(y) + ")";
                }
                ++count;
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + first;
}

}  // namespace kt7604::testing
