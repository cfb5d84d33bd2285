#pragma once
// The three lamps of the link indicator, drawn pixel by pixel: 16 x 16 pixels, a filled disc
// 14 pixels across with a one-pixel darker rim (lighter where the outline steps), a 2 x 2
// highlight above and left of the centre, and an opaque grey outside, except the red lamp's
// outside, which is transparent. The green and yellow pictures are opaque images (no alpha
// channel), so that a label showing one can declare that it covers whatever lies beneath.

#include <QImage>

namespace kt7604 {

enum class LampColor { Green, Yellow, Red };

inline constexpr int kLampSize = 16;

QImage LampImage(LampColor color);

}  // namespace kt7604
