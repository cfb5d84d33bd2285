#pragma once
// The WindowControls pieces over Qt widgets: text boxes, labels, lists and the polling timer.
// Each adapter refers to a widget that the window owns and lives no longer than the window.
// A write goes to its widget at once, and Qt repaints what it changed as it always does; a
// write that would not change what the widget shows is left out, so the handlers' many
// rewrites of the same text or colour cost nothing.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

#include "window_engine/window_controls.h"

namespace kt7604 {

// A single-line text box; its text colour is the palette's Text role.
class LineEditBox final : public TextBox {
public:
    explicit LineEditBox(QLineEdit* edit) : edit_(edit) {}

    std::string Text() const override;
    void SetText(std::string_view text) override;
    Rgb ForeColor() const override;
    void SetForeColor(Rgb color) override;

private:
    QLineEdit* edit_;
};

// A text box of several lines. A new text replaces the old one in a single edit of the same
// document, and leaves the box as setPlainText would: the cursor at the start, nothing
// selected, no history to undo, scrolled to the top.
class TextAreaBox final : public TextBox {
public:
    explicit TextAreaBox(QPlainTextEdit* edit) : edit_(edit) {}

    std::string Text() const override;
    void SetText(std::string_view text) override;
    Rgb ForeColor() const override;
    void SetForeColor(Rgb color) override;

private:
    void Replace(const QString& text);

    QPlainTextEdit* edit_;
};

class LabelCaption final : public Label {
public:
    explicit LabelCaption(QLabel* label) : label_(label) {}
    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;

private:
    QLabel* label_;
};

// A drop-down list with an editable text field. The list's Click runs when the operator picks
// an entry and, nested, when SetListIndex selects one. Typing into the text field deselects
// the entry but keeps the text; a typed text that equals an entry selects nothing either.
class ComboList final : public ListBox {
public:
    // Makes the combo box editable, fills it with its entries and shows `text` with no entry
    // selected. onClick may be empty: the list then has no Click handler.
    ComboList(QComboBox* combo, const QStringList& entries, const QString& text,
              std::function<void()> onClick);

    int ListCount() const override;
    std::string List(int index) const override;
    int ListIndex() const override;
    // -1 deselects and keeps the text; an index past either end changes nothing and raises
    // no Click.
    void SetListIndex(int index) override;

private:
    void Deselect();
    void Click();

    QComboBox* combo_;
    std::function<void()> onClick_;
};

// Timer2: ticks every Interval milliseconds while enabled, none while the interval is 0. A
// precise timer keeps the period within a millisecond or two of the interval.
class PollTimer final : public Timer {
public:
    // The QTimer is made a child of `owner` and named "Timer2".
    PollTimer(QObject* owner, std::function<void()> onTick);

    int Interval() const override { return interval_; }
    // A change of interval while ticking starts the period afresh.
    void SetInterval(int milliseconds) override;
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override;

    // Whether ticks come: enabled with an interval above 0.
    bool Ticking() const { return timer_->isActive(); }

private:
    void Apply(bool restart);

    QTimer* timer_;
    int interval_ = 0;
    bool enabled_ = true;  // a timer's enabled flag starts on; interval 0 keeps it silent
};

}  // namespace kt7604
