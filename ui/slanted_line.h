#pragma once
// A straight stroke between two points, drawn in the window-text colour of its palette. The
// widget covers the stroke's bounding box and lets mouse events through to what lies below.

#include <QPoint>
#include <QWidget>

namespace kt7604 {

class SlantedLine : public QWidget {
    Q_OBJECT

public:
    // The end points in the parent's coordinates.
    SlantedLine(QPoint from, QPoint to, QWidget* parent);

    QPoint From() const { return from_; }
    QPoint To() const { return to_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint from_;
    QPoint to_;
};

}  // namespace kt7604
