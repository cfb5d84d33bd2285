#include "ui/qt_controls.h"

#include <QColor>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <utility>

namespace kt7604 {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

Rgb TextColorOf(const QWidget* widget) {
    const QColor c = widget->palette().color(QPalette::Text);
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

void SetTextColorOf(QWidget* widget, Rgb color) {
    const QColor wanted(color.r, color.g, color.b);
    // Setting the colour a box already has, set on it for every state, would change nothing;
    // the handlers do so on every reply.
    const QPalette& current = widget->palette();
    const QBrush solid(wanted);
    const bool already =
        std::ranges::all_of(std::array{QPalette::Active, QPalette::Inactive, QPalette::Disabled},
                            [&](QPalette::ColorGroup group) {
                                return current.isBrushSet(group, QPalette::Text) &&
                                       current.brush(group, QPalette::Text) == solid;
                            });
    if (already) {
        return;
    }
    QPalette palette = current;
    palette.setColor(QPalette::Text, wanted);
    widget->setPalette(palette);
}

// Whether a write goes to the widget at once: nothing is painted while the window is hidden,
// and the operator is looking at a box with the focus.
bool WritesAtOnce(const QWidget* widget) {
    return !widget->isVisible() || widget->hasFocus();
}

RepaintBatch::Look ScrollBarLook(const QScrollBar* bar) {
    return {bar->minimum(), bar->maximum(), bar->value(), bar->pageStep(), bar->isVisible()};
}

}  // namespace

void LineEditBox::Write(const std::function<void()>& write) {
    const QLineEdit* edit = edit_;
    Repaints().Write({{edit_,
                       [edit]() -> RepaintBatch::Look {
                           return {edit->text(), edit->palette(), edit->cursorPosition(),
                                   edit->selectionStart(), edit->selectionLength()};
                       }}},
                     write);
}

LineEditBox::LineEditBox(QLineEdit* edit, RepaintBatch& repaints)
    : HeldTextBox(edit, repaints), edit_(edit) {
    Repaints().Watch(edit_);
}

QString LineEditBox::ShownText() const {
    return edit_->text();
}
void LineEditBox::Show(const QString& next) {
    // Setting the text a box shows already only ends an input in progress, moves the cursor to
    // the end and clears the selection and the undo history: where there is none of them to
    // change, it would change nothing but cost a new layout of the text.
    const bool unchanged = next == edit_->text() && !edit_->hasFocus() &&
                           !edit_->hasSelectedText() && edit_->cursorPosition() == next.size() &&
                           !edit_->isUndoAvailable() && !edit_->isRedoAvailable() &&
                           !edit_->isModified();
    if (!unchanged) {
        Write([this, &next] { edit_->setText(next); });
    }
}

std::string HeldTextBox::Text() const {
    return ToUtf8(text_ ? *text_ : ShownText());
}
void HeldTextBox::SetText(std::string_view text) {
    if (WritesAtOnce(widget_)) {
        Apply();
        Show(FromUtf8(text));
    } else {
        text_ = FromUtf8(text);
        repaints_.Hold(this);
    }
}
Rgb HeldTextBox::ForeColor() const {
    return color_ ? *color_ : TextColorOf(widget_);
}
void HeldTextBox::SetForeColor(Rgb color) {
    if (WritesAtOnce(widget_)) {
        Apply();
        ShowColor(color);
    } else {
        color_ = color;
        repaints_.Hold(this);
    }
}
void HeldTextBox::Apply() {
    if (text_) {
        const QString next = *std::exchange(text_, std::nullopt);
        Show(next);
    }
    if (color_) {
        ShowColor(*std::exchange(color_, std::nullopt));
    }
}
void HeldTextBox::ShowColor(Rgb color) {
    Write([this, color] { SetTextColorOf(widget_, color); });
}

void TextAreaBox::Write(const std::function<void()>& write) {
    const QPlainTextEdit* edit = edit_;
    const QScrollBar* vertical = edit_->verticalScrollBar();
    const QScrollBar* horizontal = edit_->horizontalScrollBar();
    Repaints().Write(
        {
            {edit_, [edit]() -> RepaintBatch::Look { return {edit->palette()}; }},
            {edit_->viewport(),
             [edit, vertical, horizontal]() -> RepaintBatch::Look {
                 const QTextCursor cursor = edit->textCursor();
                 return {edit->toPlainText(), edit->palette(),   cursor.position(),
                         cursor.anchor(),     vertical->value(), horizontal->value()};
             }},
            {edit_->verticalScrollBar(), [vertical] { return ScrollBarLook(vertical); }},
            {edit_->horizontalScrollBar(), [horizontal] { return ScrollBarLook(horizontal); }},
        },
        write);
}

TextAreaBox::TextAreaBox(QPlainTextEdit* edit, RepaintBatch& repaints)
    : HeldTextBox(edit, repaints), edit_(edit) {
    Repaints().Watch(edit_);
    Repaints().Watch(edit_->viewport());
}

QString TextAreaBox::ShownText() const {
    return edit_->toPlainText();
}
void TextAreaBox::Show(const QString& next) {
    const QTextDocument* document = edit_->document();
    const QTextCursor cursor = edit_->textCursor();
    // As with a single-line box: the same text again changes something only where the
    // operator moved, selected, scrolled or typed.
    const bool unchanged =
        next == edit_->toPlainText() && !edit_->hasFocus() && cursor.position() == 0 &&
        !cursor.hasSelection() && edit_->verticalScrollBar()->value() == 0 &&
        edit_->horizontalScrollBar()->value() == 0 && !document->isUndoAvailable() &&
        !document->isRedoAvailable() && !document->isModified();
    if (!unchanged) {
        Write([this, &next] { Replace(next); });
    }
}
void TextAreaBox::Replace(const QString& text) {
    QTextDocument* document = edit_->document();
    const bool undo = document->isUndoRedoEnabled();
    // Switching undo off empties its history, as setPlainText does.
    document->setUndoRedoEnabled(false);
    // In one edit block the document is laid out once, at its end, not for every move of the
    // cursor on the way.
    QTextCursor all(document);
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    if (text.isEmpty()) {
        all.removeSelectedText();
    } else {
        all.insertText(text);
    }
    all.endEditBlock();
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    const QTextCursor cursor = edit_->textCursor();
    if (cursor.position() != 0 || cursor.hasSelection()) {
        edit_->setTextCursor(QTextCursor(document));
    }
    edit_->verticalScrollBar()->setValue(0);
    edit_->horizontalScrollBar()->setValue(0);
}

std::string LabelCaption::Caption() const {
    return ToUtf8(label_->text());
}
void LabelCaption::SetCaption(std::string_view caption) {
    const QString next = FromUtf8(caption);
    if (next == label_->text()) {
        return;
    }
    const QLabel* label = label_;
    repaints_.Write({{label_, [label]() -> RepaintBatch::Look { return {label->text()}; }}},
                    [this, &next] { label_->setText(next); });
}

ComboList::ComboList(QComboBox* combo, const QStringList& entries, const QString& text,
                     std::function<void()> onClick)
    : combo_(combo), onClick_(std::move(onClick)) {
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would pick an entry while the operator types.
    combo_->setCompleter(nullptr);
    // When editing ends, the combo box would select an entry equal to the typed text and
    // report it as activated; typed text selects nothing here.
    QObject::disconnect(combo_->lineEdit(), &QLineEdit::editingFinished, combo_, nullptr);
    combo_->addItems(entries);
    combo_->setCurrentIndex(-1);
    combo_->setEditText(text);

    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int) { Click(); });
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, combo_,
                     [this](const QString&) { Deselect(); });
}

int ComboList::ListCount() const {
    return combo_->count();
}

std::string ComboList::List(int index) const {
    return index >= 0 && index < combo_->count() ? ToUtf8(combo_->itemText(index)) : std::string();
}

int ComboList::ListIndex() const {
    return combo_->currentIndex();
}

void ComboList::SetListIndex(int index) {
    if (index < -1 || index >= combo_->count()) {
        return;
    }
    if (index == -1) {
        Deselect();
    } else {
        combo_->setCurrentIndex(index);
    }
    Click();
}

void ComboList::Deselect() {
    if (combo_->currentIndex() == -1) {
        return;
    }
    // Deselecting empties the text field of an editable combo box; put the text back.
    QLineEdit* edit = combo_->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    combo_->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void ComboList::Click() {
    if (onClick_) {
        onClick_();
    }
}

PollTimer::PollTimer(QObject* owner, std::function<void()> onTick) : timer_(new QTimer(owner)) {
    timer_->setObjectName(QStringLiteral("Timer2"));
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onTick));
}

void PollTimer::SetInterval(int milliseconds) {
    const bool changed = milliseconds != interval_;
    interval_ = milliseconds;
    Apply(changed);
}

void PollTimer::SetEnabled(bool enabled) {
    const bool changed = enabled != enabled_;
    enabled_ = enabled;
    Apply(changed);
}

void PollTimer::Apply(bool restart) {
    if (!enabled_ || interval_ <= 0) {
        timer_->stop();
    } else if (restart || !timer_->isActive()) {
        timer_->start(interval_);
    }
}

}  // namespace kt7604
