#pragma once
// The WindowControls pieces over Qt widgets: text boxes, labels, lists and the polling timer.
// Each adapter refers to a widget that the window owns and lives no longer than the window.
// Labels change their widget at once and leave the repaint to the window's RepaintBatch. Text
// boxes keep what the handlers write and read it back at once, but while their window is shown
// and they lack the focus they hand it to the widget only when the batch's frame ends, and
// only where it changes what the widget shows.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>
#include <optional>

#include "ui/repaint_batch.h"
#include "window_engine/window_controls.h"

namespace kt7604 {

// What both text boxes share: the text and colour the handlers wrote, read back at once and
// held for the widget until the batch's frame ends (or written at once where WritesAtOnce).
class HeldTextBox : public TextBox, private RepaintBatch::HeldWrite {
public:
    HeldTextBox(QWidget* widget, RepaintBatch& repaints) : widget_(widget), repaints_(repaints) {}
    ~HeldTextBox() override { repaints_.Drop(this); }
    HeldTextBox(const HeldTextBox&) = delete;
    HeldTextBox& operator=(const HeldTextBox&) = delete;

    std::string Text() const final;
    void SetText(std::string_view text) final;
    Rgb ForeColor() const final;
    void SetForeColor(Rgb color) final;

protected:
    RepaintBatch& Repaints() const { return repaints_; }

private:
    void Apply() final;
    void ShowColor(Rgb color);
    virtual QString ShownText() const = 0;
    // Hands `text` to the widget, where it changes what the widget shows.
    virtual void Show(const QString& text) = 0;
    // Runs `write` on the widget inside the batch, which repaints what it changed.
    virtual void Write(const std::function<void()>& write) = 0;

    QWidget* widget_;
    RepaintBatch& repaints_;
    std::optional<QString> text_;  // written, not yet shown
    std::optional<Rgb> color_;
};

// A single-line text box; its text colour is the palette's Text role.
class LineEditBox final : public HeldTextBox {
public:
    LineEditBox(QLineEdit* edit, RepaintBatch& repaints);

private:
    QString ShownText() const override;
    void Show(const QString& text) override;
    void Write(const std::function<void()>& write) override;

    QLineEdit* edit_;
};

// A text box of several lines. A new text replaces the old one in a single edit of the same
// document, and leaves the box as setPlainText would: the cursor at the start, nothing
// selected, no history to undo, scrolled to the top.
class TextAreaBox final : public HeldTextBox {
public:
    TextAreaBox(QPlainTextEdit* edit, RepaintBatch& repaints);

private:
    QString ShownText() const override;
    void Show(const QString& text) override;
    void Write(const std::function<void()>& write) override;
    void Replace(const QString& text);

    QPlainTextEdit* edit_;
};

class LabelCaption final : public Label {
public:
    LabelCaption(QLabel* label, RepaintBatch& repaints) : label_(label), repaints_(repaints) {}
    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;

private:
    QLabel* label_;
    RepaintBatch& repaints_;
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
