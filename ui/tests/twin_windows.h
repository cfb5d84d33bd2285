#pragma once
// Twin windows for the painting tests: the same small tree of widgets like the tool's (a grey
// window, a group box holding a text box over the corner of a label, a plain grey panel holding
// a box that fills its own background, and a box holding the focus), one painted the plain way
// and one through what is under test. Each change is made to both, and both must show the same
// pixels after it.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ui/tests/paint_probe.h"

namespace kt7604 {

class CopiedTextBoxes;

namespace testing {

struct Twin {
    QWidget window;
    QGroupBox* frame = new QGroupBox(QStringLiteral("frame"), &window);
    QWidget* panel = new QWidget(&window);
    QLabel* ground = new QLabel(frame);
    QLineEdit* framed = new QLineEdit(QStringLiteral("1234"), frame);
    QLineEdit* filled = new QLineEdit(QStringLiteral("5678"), panel);
    QLineEdit* focus = new QLineEdit(&window);
    // Made after `copies` watches the boxes, so that they see every paint event.
    std::unique_ptr<PaintCounter> framePaints;
    std::unique_ptr<PaintCounter> framedPaints;
    std::unique_ptr<PaintCounter> filledPaints;

    // The group box and both boxes draw with `frameStyle`, and `copies` watches both boxes,
    // where they are given.
    explicit Twin(QStyle* frameStyle = nullptr, CopiedTextBoxes* copies = nullptr);

    int paints() const {
        return framePaints->paints() + framedPaints->paints() + filledPaints->paints();
    }
};

// Shows both twins and waits until each has painted.
bool ShowTwins(Twin& a, Twin& b);

// Makes `change` to both twins, each while it is the active window, and returns how their
// pictures differ once their widgets have painted it: empty when they are alike.
std::string DifferencesAfter(Twin& a, Twin& b, const std::function<void(Twin&)>& change);

// The cursor of a focused box shown steadily, so that twins show it alike whenever they are
// looked at; the blinking comes back at the end of the scope.
class SteadyCursor {
public:
    SteadyCursor();
    ~SteadyCursor();
    SteadyCursor(const SteadyCursor&) = delete;
    SteadyCursor& operator=(const SteadyCursor&) = delete;

private:
    int flashTime_;
};

void SetTextColor(QWidget* widget, const QColor& color);
void SetWindowColor(QWidget* widget, const QColor& color);

// One row of a table of changes.
struct LookCase {
    const char* name;
    std::function<void(Twin&)> change;
};

inline void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace testing
}  // namespace kt7604
