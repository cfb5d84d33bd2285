#include "ui/copied_text_boxes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace kt7604 {
namespace {

// Horizontal room QLineEdit leaves around its text, in pixels, on either side.
constexpr int kTextMargin = 2;
// Spare pixels beyond that, so that no rounding of the text's width matters.
constexpr int kSpare = 8;

// Whether the whole text fits, so that where it is drawn depends only on its alignment: a
// text wider than the box is scrolled, by an amount the box keeps from its earlier paints.
bool TextFits(const QLineEdit* box) {
    const int frame =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins margins = box->textMargins();
    const int room = box->width() - 2 * frame - margins.left() - margins.right() - 2 * kTextMargin;
    return QFontMetrics(box->font()).horizontalAdvance(box->displayText()) + 1 + kSpare <= room;
}

}  // namespace

bool CopiedTextBoxes::Look::operator==(const Look& other) const {
    return box == other.box && style == other.style && size == other.size &&
           alignment == other.alignment && cursorPosition == other.cursorPosition &&
           textMargins == other.textMargins && frame == other.frame && enabled == other.enabled &&
           readOnly == other.readOnly && active == other.active && underMouse == other.underMouse &&
           keyboardFocusChange == other.keyboardFocusChange && direction == other.direction &&
           format == other.format && text == other.text && font == other.font &&
           palette == other.palette;
}

void CopiedTextBoxes::Watch(QLineEdit* box) {
    box->installEventFilter(this);
}

bool CopiedTextBoxes::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr) {
        return false;
    }
    switch (event->type()) {
        case QEvent::Paint:
            return Paint(box, static_cast<QPaintEvent*>(event));
        // A drop cursor shows while a drag is over the box, focused or not.
        case QEvent::DragEnter:
            draggedOver_.emplace_back(box);
            break;
        case QEvent::DragLeave:
        case QEvent::Drop:
            std::erase_if(draggedOver_,
                          [box](const QPointer<QLineEdit>& b) { return b == box || b.isNull(); });
            break;
        default:
            break;
    }
    return false;
}

bool CopiedTextBoxes::ShowsOnlyItsLook(const QLineEdit* box) const {
    const bool dragged = std::any_of(draggedOver_.begin(), draggedOver_.end(),
                                     [box](const QPointer<QLineEdit>& b) { return b == box; });
    // Placeholder texts, masks, hidden echoes and the buttons of actions are left to the box.
    return !dragged && !box->hasFocus() && !box->hasSelectedText() &&
           box->echoMode() == QLineEdit::Normal && box->inputMask().isEmpty() &&
           box->placeholderText().isEmpty() && box->actions().isEmpty() && TextFits(box);
}

bool CopiedTextBoxes::Paint(QLineEdit* box, QPaintEvent* event) {
    if (!ShowsOnlyItsLook(box)) {
        return false;
    }
    const QImage* device = nullptr;
    QRect target;
    QRect area;
    {
        QPainter probe(box);
        device = CopyableTarget(&probe);
        if (device == nullptr) {
            return false;
        }
        target = box->rect().translated(probe.deviceTransform().map(QPoint(0, 0)));
        area = PaintedArea(probe, target);
    }
    if (!device->rect().contains(target) || area.isEmpty() ||
        area.width() * area.height() > kLargestCopiedArea) {
        return false;
    }

    Look look;
    look.box = box;
    look.style = box->style();
    look.size = box->size();
    look.text = box->text();
    look.palette = box->palette();
    look.font = box->font();
    look.alignment = static_cast<int>(box->alignment());
    look.cursorPosition = box->cursorPosition();
    look.textMargins = box->textMargins();
    look.frame = box->hasFrame();
    look.enabled = box->isEnabled();
    look.readOnly = box->isReadOnly();
    look.active = box->isActiveWindow();
    look.underMouse = box->underMouse();
    look.keyboardFocusChange = box->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    look.direction = box->layoutDirection();
    look.format = device->format();

    const QRect part = area.translated(-target.topLeft());
    const PixelCopies<Look>::Copy* copy = copies_.Find(look, *device, target, part);
    if (copy == nullptr) {
        QImage beneath = device->copy(area);
        // The box paints itself as ever, and what it painted is kept.
        static_cast<QObject*>(box)->event(event);
        ++kept_;
        copies_.Keep(std::move(look), part, std::move(beneath), device->copy(area));
        return true;
    }
    QPainter painter(box);
    PutBack(painter, QPoint(0, 0), *copy, part);
    ++copied_;
    return true;
}

}  // namespace kt7604
