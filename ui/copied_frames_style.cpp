/*
 * Intercepts the painting of line edit panels and group boxes and serves it from stored pixels
 * where it can. Both overrides give DrawCopied the style option, once for its geometry and once as
 * part of the key, with a callback that draws the frame at a chosen corner. DrawCopied draws
 * directly, skips a frame with no pixels to paint, or looks for a copy and has Keep make one on a
 * miss. Other elements go straight to the base style.
 */
#include "ui/copied_frames_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace kt7604 {
namespace {

// The rectangles are compared by size only, so a frame of 80 by 24 at (10, 10) matches the same
// frame at (50, 10) and one copy can serve both places.
bool SameBase(const QStyleOption& a, const QStyleOption& b) {
    return a.version == b.version && a.type == b.type && a.state == b.state &&
           a.direction == b.direction && a.rect.size() == b.rect.size() &&
           a.fontMetrics == b.fontMetrics && a.palette == b.palette;
}

bool SameOption(const QStyleOptionFrame& a, const QStyleOptionFrame& b) {
    return SameBase(a, b) && a.lineWidth == b.lineWidth && a.midLineWidth == b.midLineWidth &&
           a.features == b.features && a.frameShape == b.frameShape;
}

bool SameOption(const QStyleOptionGroupBox& a, const QStyleOptionGroupBox& b) {
    return SameBase(a, b) && a.subControls == b.subControls &&
           a.activeSubControls == b.activeSubControls && a.features == b.features &&
           a.text == b.text && a.textAlignment == b.textAlignment && a.textColor == b.textColor &&
           a.lineWidth == b.lineWidth && a.midLineWidth == b.midLineWidth;
}

}  // namespace

// Works from the style's name rather than the style object, because QProxyStyle takes ownership of
// a base style handed to it and the application still uses its own. The result belongs to
// `parent`.
CopiedFramesStyle* CopiedFramesStyle::ForApplicationStyle(QObject* parent) {
    const QString key = QApplication::style()->name();
    if (!QStyleFactory::keys().contains(key, Qt::CaseInsensitive)) {
        return nullptr;
    }
    auto* style = new CopiedFramesStyle(key);
    style->setParent(parent);
    return style;
}

CopiedFramesStyle::CopiedFramesStyle(const QString& key) : QProxyStyle(key) {}

bool CopiedFramesStyle::Look::operator==(const Look& other) const {
    const bool sameOption = std::visit(
        [&other](const auto& mine) {
            using Kind = std::decay_t<decltype(mine)>;
            // Null when the other look holds the other kind of option, which makes a text box and
            // a group box unequal.
            const auto* theirs = std::get_if<Kind>(&other.option);
            return theirs != nullptr && SameOption(mine, *theirs);
        },
        option);
    return widget == other.widget && format == other.format && hints == other.hints &&
           pen == other.pen && brush == other.brush && brushOrigin == other.brushOrigin &&
           direction == other.direction && font == other.font && sameOption;
}

void CopiedFramesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || frame == nullptr) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The callback works on a copy of the option, since the caller's is const and the frame may be
    // drawn at the corner of a canvas instead of its own place. It calls the base class by name; a
    // plain call would come back into this override.
    DrawCopied(*frame, *frame, painter, widget, [&](QPainter* p, QPoint topLeft) {
        QStyleOptionFrame moved(*frame);
        moved.rect.moveTopLeft(topLeft);
        QProxyStyle::drawPrimitive(element, &moved, p, widget);
    });
}

void CopiedFramesStyle::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const {
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || group == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    DrawCopied(*group, *group, painter, widget, [&](QPainter* p, QPoint topLeft) {
        QStyleOptionGroupBox moved(*group);
        moved.rect.moveTopLeft(topLeft);
        QProxyStyle::drawComplexControl(control, &moved, p, widget);
    });
}

void CopiedFramesStyle::DrawCopied(const QStyleOption& option, Option key, QPainter* painter,
                                   const QWidget* widget, const Draw& draw) const {
    const QImage* device = CopyableTarget(painter);
    // Adding the mapped origin is enough for a painter that only translates: with the origin at
    // (100, 40), a frame at (5, 6) lands at (105, 46) on the device.
    const QRect target = option.rect.translated(painter->deviceTransform().map(QPoint(0, 0)));
    // Pixels outside the paint event's region are not drawn, whatever they hold.
    const QRect area = device != nullptr ? PaintedArea(*painter, target) : QRect();
    // The null test comes first because the later ones rely on the device.
    if (device == nullptr || !device->rect().contains(target) ||
        area.width() * area.height() > kLargestCopiedArea) {
        ++framesDrawn_;
        draw(painter, option.rect.topLeft());
        return;
    }
    if (area.isEmpty()) {
        return;
    }

    Look look;
    look.widget = widget;
    look.option = std::move(key);
    look.format = device->format();
    look.hints = painter->renderHints();
    look.pen = painter->pen();
    look.brush = painter->brush();
    look.font = painter->font();
    // Kept relative to the frame so that it holds wherever the frame is drawn: an origin of (12,
    // 8) for a frame at (10, 5) becomes (2, 3), which Keep applies to a canvas whose corner is (0,
    // 0).
    look.brushOrigin = painter->brushOrigin() - option.rect.topLeft();
    look.direction = painter->layoutDirection();

    // The painted area in the frame's own coordinates: for a target at (105, 46), an area starting
    // at (110, 46) gives a part starting at (5, 0).
    const QRect part = area.translated(-target.topLeft());
    const PixelCopies<Look>::Copy* copy = copies_.Find(look, *device, target, part);
    if (copy == nullptr) {
        // The look is moved away only here, after Find is done with it. A new copy then reaches
        // the screen through the same PutBack as a found one.
        copy = &Keep(std::move(look), *device, target, part, draw);
    }
    PutBack(*painter, option.rect.topLeft(), *copy, part);
}

const PixelCopies<CopiedFramesStyle::Look>::Copy& CopiedFramesStyle::Keep(Look look,
                                                                          const QImage& device,
                                                                          const QRect& target,
                                                                          const QRect& part,
                                                                          const Draw& draw) const {
    // Drawn whole over the pixels there now: outside the part they may be stale, but so is
    // what is drawn over them, and only the part is kept.
    QImage canvas = device.copy(target);
    // Taken before the drawing below covers these pixels.
    QImage beneath = canvas.copy(part);
    {
        // A new painter starts with default state, so it is given what the look recorded from the
        // caller's. The block ends it before the finished canvas is copied.
        QPainter p(&canvas);
        p.setRenderHints(look.hints);
        p.setPen(look.pen);
        p.setBrush(look.brush);
        p.setFont(look.font);
        p.setBrushOrigin(look.brushOrigin);
        p.setLayoutDirection(look.direction);
        draw(&p, QPoint(0, 0));
    }
    ++framesDrawn_;
    return copies_.Keep(std::move(look), part, std::move(beneath), canvas.copy(part));
}

}  // namespace kt7604
