/*
 * Checks whether finished pixels can be reused on a painter's image: the target must qualify
 * first, and then the pixels beneath are compared byte by byte within the area being painted.
 */
#include "ui/pixel_copies.h"

#include <QPaintEngine>
#include <QRegion>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace kt7604 {
namespace {

bool IsWhole(qreal value) {
    return value == std::floor(value);
}

}  // namespace

const QImage* CopyableTarget(const QPainter* painter) {
    const QPaintEngine* engine = painter->paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    // The device type must be known before the cast to QImage below.
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    const auto* image = static_cast<const QImage*>(device);
    const QTransform t = painter->deviceTransform();
    const bool copyable = image->depth() == 32 && image->devicePixelRatio() == 1.0 &&
                          t.type() <= QTransform::TxTranslate && IsWhole(t.dx()) &&
                          IsWhole(t.dy()) && !painter->hasClipping() && painter->opacity() == 1.0 &&
                          painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    return copyable ? image : nullptr;
}

bool SamePixels(const QImage& device, const QImage& copy, QPoint origin, const QRect& area) {
    // Four bytes per pixel holds because CopyableTarget accepts 32-bit images alone. The area must
    // lie inside both images, as no bounds are checked here.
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

QRect PaintedArea(const QPainter& painter, const QRect& target) {
    const QRegion systemClip = painter.paintEngine()->systemClip();
    // An empty system clip means no restriction, so the whole target counts. Otherwise the
    // bounding rectangle may take in more than the region itself.
    return systemClip.isEmpty() ? target : target & systemClip.boundingRect();
}

}  // namespace kt7604
