#pragma once
// Finished pixels kept together with the pixels that lay beneath them when they were painted.
// Compositing works pixel by pixel: where the pixels beneath are the same again and what is
// painted looks the same, the finished pixels are the same too, so a copy can stand in for
// painting afresh. Copies are found by look and by the pixels beneath now; they are kept while
// their bytes stay within a budget, the least recently used going first.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kt7604 {

// The 32-bit raster image that `painter` draws on, unscaled and shifted by whole pixels only
// (so antialiased edges come out the same at another place), with no clip or opacity of the
// painter's own; otherwise null.
const QImage* CopyableTarget(const QPainter* painter);

// Whether `device` holds within `area` (device pixels) the pixels that `copy` holds there,
// where `origin` is the place of the copy's top left corner on the device.
bool SamePixels(const QImage& device, const QImage& copy, QPoint origin, const QRect& area);

// The part of the paint event's region, in device pixels, that falls on `target`.
QRect PaintedArea(const QPainter& painter, const QRect& target);

// A painted area of more pixels than this is not kept.
inline constexpr int kLargestCopiedArea = 32 * 1024;

template <class Look>
class PixelCopies {
public:
    struct Copy {
        Look look;
        QRect area;  // relative to the painted thing's top left corner
        QImage beneath;
        QImage finished;
    };

    explicit PixelCopies(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The copy of `look` that holds `part` (relative to `target`, the painted thing's place on
    // the device) and under which `device` holds the same pixels within `part` now; null if
    // there is none. The copy found becomes the most recently used.
    const Copy* Find(const Look& look, const QImage& device, const QRect& target,
                     const QRect& part) {
        const QRect area = part.translated(target.topLeft());
        const auto kept = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) {
            return c.area.contains(part) && c.look == look &&
                   SamePixels(device, c.beneath, target.topLeft() + c.area.topLeft(), area);
        });
        if (kept == copies_.end()) {
            return nullptr;
        }
        std::rotate(copies_.begin(), kept, kept + 1);
        return &copies_.front();
    }

    const Copy& Keep(Look look, const QRect& part, QImage beneath, QImage finished) {
        copies_.insert(copies_.begin(),
                       Copy{std::move(look), part, std::move(beneath), std::move(finished)});
        std::size_t bytes = BytesHeld();
        while (copies_.size() > 1 && bytes > budget_) {
            bytes -= BytesOf(copies_.back());
            copies_.pop_back();
        }
        return copies_.front();
    }

    std::size_t BytesHeld() const {
        std::size_t bytes = 0;
        for (const Copy& copy : copies_) {
            bytes += BytesOf(copy);
        }
        return bytes;
    }

    std::size_t Budget() const { return budget_; }

private:
    static std::size_t BytesOf(const Copy& copy) {
        return static_cast<std::size_t>(copy.beneath.sizeInBytes() + copy.finished.sizeInBytes());
    }

    std::vector<Copy> copies_;  // most recently used first
    std::size_t budget_;
};

// Puts the part of `copy` that covers `part` (relative to the painted thing, whose top left
// corner is at `topLeft` in the painter's coordinates) in place, replacing what is there.
template <class Copy>
void PutBack(QPainter& painter, QPoint topLeft, const Copy& copy, const QRect& part) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(topLeft + part.topLeft(), copy.finished,
                      part.translated(-copy.area.topLeft()));
    painter.restore();
}

}  // namespace kt7604
