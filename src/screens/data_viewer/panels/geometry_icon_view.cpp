/*
 * Paints a fixed-size square icon for one GeometryIconKind in a given colour: points as a filled
 * circle scaled from a 24-unit grid, other kinds through paintIcon. setIcon repaints only when the
 * kind or colour changes.
 */
#include "screens/data_viewer/panels/geometry_icon_view.h"

#include "widgets/icons.h"

#include <QPainter>

namespace formloom {

GeometryIconView::GeometryIconView(int size, QWidget* parent) : QWidget(parent), size_(size)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GeometryIconView::setIcon(GeometryIconKind kind, const QColor& color)
{
    if (kind == kind_ && color == color_)
        return;
    kind_ = kind;
    color_ = color;
    update();
}

void GeometryIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size_, size_);
    switch (kind_) {
    case GeometryIconKind::point: {
        // A filled circle on the icon grid's 24 units: radius 7.
        const double r = size_ * 7.0 / 24.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(box.center(), r, r);
        break;
    }
    case GeometryIconKind::line:
        paintIcon(painter, Icon::polyline, box, color_);
        break;
    case GeometryIconKind::polygon:
        paintIcon(painter, Icon::pentagon, box, color_);
        break;
    case GeometryIconKind::layers:
        paintIcon(painter, Icon::layers, box, color_);
        break;
    }
}

} // namespace formloom
