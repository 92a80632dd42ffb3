/*
 * Records icon pieces in the order they are added and replays them in paint, mapping the 24-unit
 * grid onto the largest square centred in the box; the free functions build the polyline, ellipse
 * and rounded-rectangle paths that the pieces are made from.
 */
#include "widgets/icon_drawing.h"

#include <QPainter>

#include <algorithm>

namespace formloom {

IconDrawing& IconDrawing::stroke(const QPainterPath& path)
{
    pieces_.push_back({Kind::stroke, path, {}});
    return *this;
}

IconDrawing& IconDrawing::line(std::initializer_list<QPointF> points, bool closed)
{
    return stroke(polylinePath(points, closed));
}

IconDrawing& IconDrawing::fill(const QPainterPath& path)
{
    pieces_.push_back({Kind::fill, path, {}});
    return *this;
}

IconDrawing& IconDrawing::fillRect(const QRectF& rect)
{
    pieces_.push_back({Kind::rect, {}, rect});
    return *this;
}

void IconDrawing::paint(QPainter& painter, const QRectF& box, const QColor& color) const
{
    // For a 40 by 30 box, side is 30: the origin moves 15 left of and above the centre, and one
    // unit becomes 1.25 pixels; an empty box paints nothing.
    const double side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    // Saving and restoring leaves the caller's transform, pen and brush as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // The width is in grid units and scales with the painter, so 2 units at a 48-pixel side are 4
    // pixels.
    const QPen pen(color, strokeWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const Piece& piece : pieces_) {
        if (piece.kind == Kind::stroke) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
        }
        if (piece.kind == Kind::rect)
            painter.drawRect(piece.rect);
        else
            painter.drawPath(piece.path);
    }
    painter.restore();
}

void addPolyline(QPainterPath& path, std::initializer_list<QPointF> points, bool closed)
{
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    if (closed)
        path.closeSubpath();
}

QPainterPath polylinePath(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath path;
    addPolyline(path, points, closed);
    return path;
}

QPainterPath ellipsePath(QPointF centre, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath roundedRectPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    // A zero or negative radius gives square corners.
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

} // namespace formloom
