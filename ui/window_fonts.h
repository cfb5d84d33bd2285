#pragma once
// The faces that the layout asks for are Windows faces; this maps them to faces that Debian's
// font packages install (fonts-noto-cjk, fonts-dejavu), so Simplified Chinese renders and the
// captions keep roughly the widths that the layout was made for.

#include <QFont>

#include "ui/window_layout.h"

namespace kt7604 {

// Registers the substitutes with Qt's font database; idempotent.
void InstallFontSubstitutes();

// The font of a layout role, as requested (family, points, weight).
QFont LayoutFont(layout::FontRole role);

}  // namespace kt7604
