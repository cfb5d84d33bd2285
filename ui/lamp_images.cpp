#include "ui/lamp_images.h"

#include <QColor>

namespace kt7604 {
namespace {

struct LampPalette {
    QRgb fill;
    QRgb rim;
    QRgb step;  // rim pixels at the corners of the outline's staircase
    QRgb highlight;
    QRgb outside;
};

LampPalette PaletteOf(LampColor color) {
    const QRgb grey = qRgb(212, 208, 200);
    switch (color) {
        case LampColor::Green:
            return {qRgb(40, 250, 2), qRgb(86, 162, 2), qRgb(119, 206, 27), qRgb(255, 255, 255),
                    grey};
        case LampColor::Yellow:
            return {qRgb(250, 238, 2), qRgb(31, 30, 0), qRgb(218, 212, 170), qRgb(254, 253, 223),
                    grey};
        case LampColor::Red:
            break;
    }
    return {qRgb(255, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgba(0, 0, 0, 0)};
}

// Whether the pixel belongs to the disc: its centre lies within 6.8 pixels of the image's
// centre. That radius gives the roundest disc 14 pixels across (rows of 4, 8, 10, 12, 12, 14
// and 14 pixels from the top edge to the middle).
bool InDisc(int x, int y) {
    if (x < 0 || y < 0 || x >= kLampSize || y >= kLampSize) {
        return false;
    }
    constexpr double kRadius = 6.8;
    const double dx = x + 0.5 - kLampSize / 2.0;
    const double dy = y + 0.5 - kLampSize / 2.0;
    return dx * dx + dy * dy <= kRadius * kRadius;
}

bool InHighlight(int x, int y) {
    return x >= 5 && x <= 6 && y >= 5 && y <= 6;
}

}  // namespace

QImage LampImage(LampColor color) {
    const LampPalette p = PaletteOf(color);
    // Every pixel but the outside is opaque; an opaque outside makes an opaque image.
    const bool opaque = qAlpha(p.outside) == 255;
    QImage image(kLampSize, kLampSize, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    for (int y = 0; y < kLampSize; ++y) {
        for (int x = 0; x < kLampSize; ++x) {
            QRgb pixel = p.outside;
            if (InDisc(x, y)) {
                const bool openSide = !InDisc(x - 1, y) || !InDisc(x + 1, y);
                const bool openEnd = !InDisc(x, y - 1) || !InDisc(x, y + 1);
                if (openSide && openEnd) {
                    pixel = p.step;
                } else if (openSide || openEnd) {
                    pixel = p.rim;
                } else if (InHighlight(x, y)) {
                    pixel = p.highlight;
                } else {
                    pixel = p.fill;
                }
            }
            image.setPixel(x, y, pixel);
        }
    }
    return image;
}

}  // namespace kt7604
