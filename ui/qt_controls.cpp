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

}  // namespace

std::string LineEditBox::Text() const {
    return ToUtf8(edit_->text());
}
void LineEditBox::SetText(std::string_view text) {
    const QString next = FromUtf8(text);
    // Setting the text a box shows already only ends an input in progress, moves the cursor to
    // the end and clears the selection and the undo history: where there is none of them to
    // change, it would change nothing but cost a new layout of the text.
    const bool unchanged = next == edit_->text() && !edit_->hasFocus() &&
                           !edit_->hasSelectedText() && edit_->cursorPosition() == next.size() &&
                           !edit_->isUndoAvailable() && !edit_->isRedoAvailable() &&
                           !edit_->isModified();
    if (!unchanged) {
        edit_->setText(next);
    }
}
Rgb LineEditBox::ForeColor() const {
    return TextColorOf(edit_);
}
void LineEditBox::SetForeColor(Rgb color) {
    SetTextColorOf(edit_, color);
}

std::string TextAreaBox::Text() const {
    return ToUtf8(edit_->toPlainText());
}
void TextAreaBox::SetText(std::string_view text) {
    const QString next = FromUtf8(text);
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
        Replace(next);
    }
}
Rgb TextAreaBox::ForeColor() const {
    return TextColorOf(edit_);
}
void TextAreaBox::SetForeColor(Rgb color) {
    SetTextColorOf(edit_, color);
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
    if (next != label_->text()) {
        label_->setText(next);
    }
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
