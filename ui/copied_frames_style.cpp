#include "ui/copied_frames_style.h"

#include <QApplication>
#include <QPaintEngine>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kt7604 {
namespace {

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

bool IsWhole(qreal value) {
    return value == std::floor(value);
}

std::size_t BytesOf(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}

// Whether `device` holds, within `area` (device pixels), the pixels that `copy` holds there;
// `origin` is where the copy's top left corner lies on the device.
bool SamePixels(const QImage& device, const QImage& copy, QPoint origin, const QRect& area) {
    const auto bytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* live = device.constScanLine(y) + static_cast<std::size_t>(area.left()) * 4;
        const uchar* kept = copy.constScanLine(y - origin.y()) +
                            static_cast<std::size_t>(area.left() - origin.x()) * 4;
        if (std::memcmp(live, kept, bytes) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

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
            const auto* theirs = std::get_if<Kind>(&other.option);
            return theirs != nullptr && SameOption(mine, *theirs);
        },
        option);
    return widget == other.widget && format == other.format && hints == other.hints &&
           pen == other.pen && brush == other.brush && brushOrigin == other.brushOrigin &&
           direction == other.direction && font == other.font && sameOption;
}

std::size_t CopiedFramesStyle::BytesHeld() const {
    std::size_t bytes = 0;
    for (const Copy& copy : copies_) {
        bytes += BytesOf(copy.beneath) + BytesOf(copy.finished);
    }
    return bytes;
}

void CopiedFramesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || frame == nullptr) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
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

const QImage* CopiedFramesStyle::CopyableTarget(const QPainter* painter) {
    const QPaintEngine* engine = painter->paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    const auto* image = static_cast<const QImage*>(device);
    // Only whole-pixel shifts keep antialiased edges the same at another place.
    const QTransform t = painter->deviceTransform();
    const bool copyable = image->depth() == 32 && image->devicePixelRatio() == 1.0 &&
                          t.type() <= QTransform::TxTranslate && IsWhole(t.dx()) &&
                          IsWhole(t.dy()) && !painter->hasClipping() && painter->opacity() == 1.0 &&
                          painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    return copyable ? image : nullptr;
}

void CopiedFramesStyle::DrawCopied(const QStyleOption& option, Option key, QPainter* painter,
                                   const QWidget* widget, const Draw& draw) const {
    const QImage* device = CopyableTarget(painter);
    const QRect target = option.rect.translated(painter->deviceTransform().map(QPoint(0, 0)));
    // Pixels outside the paint event's region are not drawn, whatever they hold.
    QRect area = target;
    const QRegion systemClip = device != nullptr ? painter->paintEngine()->systemClip() : QRegion();
    if (!systemClip.isEmpty()) {
        area &= systemClip.boundingRect();
    }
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
    look.brushOrigin = painter->brushOrigin() - option.rect.topLeft();
    look.direction = painter->layoutDirection();

    const QRect part = area.translated(-target.topLeft());
    const auto kept = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) {
        return c.area.contains(part) && c.look == look &&
               SamePixels(*device, c.beneath, target.topLeft() + c.area.topLeft(), area);
    });
    const Copy* copy = nullptr;
    if (kept != copies_.end()) {
        std::rotate(copies_.begin(), kept, kept + 1);
        copy = &copies_.front();
    } else {
        copy = &Keep(std::move(look), *device, target, part, draw);
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(option.rect.topLeft() + part.topLeft(), copy->finished,
                       part.translated(-copy->area.topLeft()));
    painter->restore();
}

const CopiedFramesStyle::Copy& CopiedFramesStyle::Keep(Look look, const QImage& device,
                                                       const QRect& target, const QRect& area,
                                                       const Draw& draw) const {
    // Drawn whole over the pixels there now: outside the area they may be stale, but so is
    // what is drawn over them, and only the area is kept.
    QImage canvas = device.copy(target);
    QImage beneath = canvas.copy(area);
    {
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
    copies_.insert(copies_.begin(),
                   Copy{std::move(look), area, std::move(beneath), canvas.copy(area)});
    std::size_t bytes = BytesHeld();
    while (copies_.size() > 1 && bytes > kBudgetBytes) {
        bytes -= BytesOf(copies_.back().beneath) + BytesOf(copies_.back().finished);
        copies_.pop_back();
    }
    return copies_.front();
}

}  // namespace kt7604
