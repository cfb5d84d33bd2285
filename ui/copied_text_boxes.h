#pragma once
// Whole text boxes painted once per look and then copied. Cyclic polling turns the value boxes
// red at each request and black again at each reply, mostly around a value they showed a poll
// before; their large antialiased digits cost more to draw than the rest of a poll's painting.
//
// A box's look is everything its painting depends on while it is not focused: text, palette,
// font, alignment, frame, state, size and style. The copies are kept as pixel_copies.h
// describes. A box that has the focus (its cursor blinks, an input may be in progress), that
// shows a selection, that is dragged over, whose text does not fit or that is painted where
// pixels cannot be compared (see CopyableTarget) paints itself as ever.

#include <QFont>
#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QSize>
#include <QString>
#include <vector>

#include "ui/pixel_copies.h"

class QLineEdit;
class QPaintEvent;
class QStyle;
class QWidget;

namespace kt7604 {

class CopiedTextBoxes final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Paints `box` through the copies from now on. The box's paint events end here, so event
    // filters that were installed on it before do not see them.
    void Watch(QLineEdit* box);

    // Paint events served from a copy, and those in which a box painted itself for a new copy.
    int Copied() const { return copied_; }
    int Kept() const { return kept_; }
    std::size_t BytesHeld() const { return copies_.BytesHeld(); }

    static constexpr std::size_t kBudgetBytes = std::size_t{2} << 20;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Look {
        const QWidget* box = nullptr;
        const QStyle* style = nullptr;
        QSize size;
        QString text;
        QPalette palette;
        QFont font;
        int alignment = 0;
        int cursorPosition = 0;
        QMargins textMargins;
        bool frame = true;
        bool enabled = true;
        bool readOnly = false;
        bool active = false;
        bool underMouse = false;
        bool keyboardFocusChange = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QImage::Format format = QImage::Format_Invalid;

        bool operator==(const Look& other) const;
    };

    // Whether what `box` shows now depends only on its Look.
    bool ShowsOnlyItsLook(const QLineEdit* box) const;
    // Puts a copy in place or lets the box paint itself and keeps what it painted; false
    // leaves the event to the box.
    bool Paint(QLineEdit* box, QPaintEvent* event);

    PixelCopies<Look> copies_{kBudgetBytes};
    std::vector<QPointer<QLineEdit>> draggedOver_;
    int copied_ = 0;
    int kept_ = 0;
};

}  // namespace kt7604
