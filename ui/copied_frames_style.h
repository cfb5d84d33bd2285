#pragma once
// The application's style for the window's text boxes and group boxes, with the frame of each
// (a text box's panel, a group box's frame and title) drawn once per look and then copied.
// Their antialiased outlines and shaped titles cost more to draw than anything else in the
// window, and polling redraws the value boxes twice a poll, the blinking cursor a strip of
// its text box and of the group box beneath twice a second.
//
// The copies are kept as pixel_copies.h describes, by the frame's look (option, palette, font,
// painter). Anything that cannot be compared so (a scaled painter, a device other than a 32-bit
// raster image, a clip of the painter's own, a large area) is drawn by the style itself.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QProxyStyle>
#include <QStyleOption>
#include <functional>
#include <variant>

#include "ui/pixel_copies.h"

namespace kt7604 {

class CopiedFramesStyle final : public QProxyStyle {
    Q_OBJECT

public:
    // Draws as the application's style does, through a fresh instance of it. Null when that
    // style cannot be made again by name.
    static CopiedFramesStyle* ForApplicationStyle(QObject* parent);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

    // Frames drawn by the style so far, into a copy or directly; the others were copied.
    int FramesDrawn() const { return framesDrawn_; }
    // Bytes held by the copies.
    std::size_t BytesHeld() const { return copies_.BytesHeld(); }

    // Copies are kept while they hold no more than this.
    static constexpr std::size_t kBudgetBytes = std::size_t{2} << 20;

private:
    explicit CopiedFramesStyle(const QString& key);

    using Option = std::variant<QStyleOptionFrame, QStyleOptionGroupBox>;

    // Everything but the pixels beneath that the frame's pixels may depend on.
    struct Look {
        const QWidget* widget = nullptr;
        Option option;
        QImage::Format format = QImage::Format_Invalid;
        QPainter::RenderHints hints;
        QPen pen;
        QBrush brush;
        QFont font;
        QPoint brushOrigin;  // relative to the frame
        Qt::LayoutDirection direction = Qt::LeftToRight;

        bool operator==(const Look& other) const;
    };
    // Draws the frame with the base style, its rectangle's top left corner at `topLeft`.
    using Draw = std::function<void(QPainter* painter, QPoint topLeft)>;

    void DrawCopied(const QStyleOption& option, Option key, QPainter* painter,
                    const QWidget* widget, const Draw& draw) const;
    // Draws the frame afresh over the pixels at `target` (device pixels) and keeps `part` of it.
    const PixelCopies<Look>::Copy& Keep(Look look, const QImage& device, const QRect& target,
                                        const QRect& part, const Draw& draw) const;

    mutable PixelCopies<Look> copies_{kBudgetBytes};
    mutable int framesDrawn_ = 0;
};

}  // namespace kt7604
