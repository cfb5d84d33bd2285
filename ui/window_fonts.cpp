#include "ui/window_fonts.h"

#include <QString>

namespace kt7604 {

void InstallFontSubstitutes() {
    // Qt keeps each substitute once, so calling this again changes nothing.
    // The classic Chinese system serif: its closest installed relative is the CJK serif.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
    // A light serif titling face that has no Chinese; the measurement names it shows are
    // Chinese, so the CJK serif draws them.
    QFont::insertSubstitution(QStringLiteral("Perpetua Titling MT"),
                              QStringLiteral("Noto Serif CJK SC"));
    // A black, wide sans. The condensed bold sans is as heavy and keeps "%RH" and "ppm" inside
    // their 57-pixel labels, which the wide faces overrun.
    QFont::insertSubstitution(QStringLiteral("Arial Black"),
                              QStringLiteral("DejaVu Sans Condensed"));
}

QFont LayoutFont(layout::FontRole role) {
    const layout::FontSpec& spec = layout::Font(role);
    QFont font(QString::fromUtf8(spec.family.data(), static_cast<qsizetype>(spec.family.size())));
    font.setPointSizeF(spec.pointSize);
    font.setWeight(static_cast<QFont::Weight>(spec.weight));
    return font;
}

QFont WithoutShaping(QFont font) {
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace kt7604
