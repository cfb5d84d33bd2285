/*
 * Builds the small tree of widgets that a painting test looks at, and compares two such trees. A
 * test shows both with ShowTwins(), then calls DifferencesAfter() with a change; that makes the
 * change to one twin after the other, takes a picture of each and returns how the two differ.
 */
#include "ui/tests/twin_windows.h"

#include <QApplication>
#include <QImage>

#include "tests/support/qt_wait.h"
#include "ui/copied_text_boxes.h"

namespace kt7604::testing {

Twin::Twin(QStyle* frameStyle, CopiedTextBoxes* copies) {
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    window.resize(330, 340);
    frame->setAutoFillBackground(true);
    frame->setGeometry(10, 10, 310, 160);
    panel->setAutoFillBackground(true);
    panel->setGeometry(10, 180, 310, 120);
    focus->setGeometry(10, 310, 60, 20);
    if (frameStyle != nullptr) {
        frame->setStyle(frameStyle);
    }
    QFont large = window.font();
    large.setPointSize(36);
    for (QLineEdit* box : {framed, filled}) {
        box->setGeometry(20, 25, 193, 56);
        box->setFont(large);
        box->setAlignment(Qt::AlignCenter);
        if (frameStyle != nullptr) {
            box->setStyle(frameStyle);
        }
        if (copies != nullptr) {
            copies->Watch(box);
        }
    }
    // The fill takes the Window role, which the box inherits from its panel, so a colour set on
    // `panel` shows here too.
    filled->setBackgroundRole(QPalette::Window);
    filled->setAutoFillBackground(true);
    // Overlaps `framed` from x 20 to 50 and y 60 to 81, so that box has something beneath it that
    // can change.
    ground->setGeometry(10, 60, 40, 30);
    ground->setAutoFillBackground(true);
    ground->lower();
    focus->setFocus();
    framePaints = std::make_unique<PaintCounter>(frame);
    framedPaints = std::make_unique<PaintCounter>(framed);
    filledPaints = std::make_unique<PaintCounter>(filled);
}

bool ShowTwins(Twin& a, Twin& b) {
    for (Twin* twin : {&a, &b}) {
        twin->window.show();
        if (!WaitUntil([twin] { return twin->framedPaints->paints() > 0; })) {
            return false;
        }
    }
    return true;
}

std::string DifferencesAfter(Twin& a, Twin& b, const std::function<void(Twin&)>& change) {
    QImage shots[2];
    int i = 0;
    for (Twin* twin : {&a, &b}) {
        bool active = false;
        ShotOfActive(twin->window, active);
        if (!active) {
            return "the window did not become active";
        }
        // Counted after the first picture, so that paints from activating the window are not taken
        // for the change.
        const int before = twin->paints();
        change(*twin);
        if (!WaitUntil([twin, before] { return twin->paints() > before; })) {
            return "nothing painted the change";
        }
        shots[i++] = ShotOfActive(twin->window, active);
    }
    return Differences(shots[0], shots[1]);
}

// Qt stops the blinking at a flash time of 0, and does so for the whole application.
SteadyCursor::SteadyCursor() : flashTime_(QApplication::cursorFlashTime()) {
    QApplication::setCursorFlashTime(0);
}

SteadyCursor::~SteadyCursor() {
    QApplication::setCursorFlashTime(flashTime_);
}

// setColor() without a group sets the active, inactive and disabled colours alike.
void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void SetWindowColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

}  // namespace kt7604::testing
