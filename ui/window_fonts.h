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

// `font` drawn without the text shaper. The controls that polling rewrites on every poll (the
// two counters and the hex text of the request and the reply) show digits, A-F and spaces in
// the window's monospaced face, which draws them glyph for glyph alike without it; their
// repaints then skip HarfBuzz: about 5 % of a poll's CPU under X on a line paced as 9600 baud
// (seven alternating runs of bench/poll_cycle --paced with and without it, six of them in its
// favour). The value boxes keep shaping: their serif face kerns letters that an operator may
// type there.
QFont WithoutShaping(QFont font);

}  // namespace kt7604
