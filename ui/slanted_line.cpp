/*
 * Fits the widget to its two end points and paints the line between them.
 */
#include "ui/slanted_line.h"

#include <QPainter>
#include <QRect>
#include <algorithm>

namespace kt7604 {

SlantedLine::SlantedLine(QPoint from, QPoint to, QWidget* parent)
    : QWidget(parent), from_(from), to_(to) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QRect made from two corners includes both, so a level line still gets a height of 1.
    setGeometry(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                      QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))));
}

void SlantedLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawLine(from_ - pos(), to_ - pos());
}

}  // namespace kt7604
