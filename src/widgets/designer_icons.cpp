/*
 * Draws the designer's icons as vector paths on a 24 × 24 grid, which paintDesignerIcon maps onto
 * the largest centred square of the target area. Small helpers build rectangles, circles and lines
 * and then stroke or fill them; shapes are merged with united and cut with subtracted, so holes
 * stay see-through. designerIcon renders one icon into a pixmap for a QIcon, and IconView repaints
 * one on demand.
 */
#include "widgets/designer_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace formloom {

namespace {

// A radius of 0 or less gives a plain square-cornered rectangle.
QPainterPath rect(double x, double y, double w, double h, double radius = 0)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else
        path.addRect(QRectF(x, y, w, h));
    return path;
}

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// The outline is closed, so stroking it also draws the edge back to the first point.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// Left open: each point joins the one before it, and an empty list gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// The teardrop of a map pin with its head centred at (12, 9).
QPainterPath pin()
{
    // The head is the circle of radius 7 around (12, 9). The arc runs 250° anticlockwise from -35°
    // (lower right), over the top to 215° (lower left). The line to (12, 22) and the close then
    // form the point.
    const QRectF head(5, 2, 14, 14);
    QPainterPath path;
    path.arcMoveTo(head, -35);
    path.arcTo(head, -35, 250);
    path.lineTo(12, 22);
    path.closeSubpath();
    return path;
}

// Round caps and joins; widths are in grid units, so they grow with the icon.
void stroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width = 2)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

} // namespace

void paintDesignerIcon(QPainter& painter, DesignerIcon icon, const QRectF& area, const QColor& color)
{
    // The largest square that fits; an empty or negative area draws nothing.
    const double side = std::min(area.width(), area.height());
    if (side <= 0)
        return;
    // Saved here and restored at the end, so the transform, pen, brush and font set below do not
    // reach the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 100 × 40 area, side is 40, so the grid starts at (30, 0) and is scaled by 40/24 ≈
    // 1.67; a 2-unit stroke becomes about 3.3 px.
    painter.translate(area.center().x() - side / 2, area.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);

    switch (icon) {
    case DesignerIcon::add:
        stroke(painter, polyline({{12, 5}, {12, 19}}), color, 2.2);
        stroke(painter, polyline({{5, 12}, {19, 12}}), color, 2.2);
        break;
    case DesignerIcon::chevronRight:
        stroke(painter, polyline({{9.5, 6}, {15.5, 12}, {9.5, 18}}), color, 2.2);
        break;
    case DesignerIcon::chevronDown:
        stroke(painter, polyline({{6, 9.5}, {12, 15.5}, {18, 9.5}}), color, 2.2);
        break;
    case DesignerIcon::dragHandle:
        fill(painter, rect(4, 8, 16, 2, 1).united(rect(4, 14, 16, 2, 1)), color);
        break;
    case DesignerIcon::dragIndicator: {
        QPainterPath dots;
        for (double x : {9.0, 15.0})
            for (double y : {6.0, 12.0, 18.0})
                dots.addEllipse(QPointF(x, y), 2, 2);
        fill(painter, dots, color);
        break;
    }
    case DesignerIcon::signal:
        fill(painter, rect(4, 15, 3.6, 5, 1).united(rect(10.2, 10, 3.6, 10, 1)).united(rect(16.4, 4, 3.6, 16, 1)),
             color);
        break;
    case DesignerIcon::locationFix:
        stroke(painter, circle(12, 12, 7), color);
        fill(painter, circle(12, 12, 3), color);
        // Four short ticks sit outside the 7-unit ring, one on each axis.
        for (const auto& tick : {std::pair<QPointF, QPointF>{{12, 1.5}, {12, 5}}, {{12, 19}, {12, 22.5}},
                                 {{1.5, 12}, {5, 12}}, {{19, 12}, {22.5, 12}}})
            stroke(painter, polyline({tick.first, tick.second}), color);
        break;
    case DesignerIcon::battery:
        fill(painter, rect(7, 4.5, 10, 17.5, 1.5).united(rect(10, 2, 4, 3, 0.8)), color);
        break;
    case DesignerIcon::pentagon: {
        QPolygonF points;
        // Angle -90° is straight up, since y grows downward. The top vertex lands at (12, 3.8) and
        // the lowest two at y ≈ 20.1, because the centre sits at y 12.8.
        for (int k = 0; k < 5; ++k) {
            const double angle = (-90.0 + 72.0 * k) * std::numbers::pi / 180.0;
            points << QPointF(12 + 9 * std::cos(angle), 12.8 + 9 * std::sin(angle));
        }
        QPainterPath path;
        path.addPolygon(points);
        path.closeSubpath();
        stroke(painter, path, color, 2.2);
        break;
    }
    case DesignerIcon::polyline:
        stroke(painter, polyline({{3.5, 18.5}, {9, 9}, {15, 14.5}, {20.5, 5}}), color, 2.2);
        // Dots sit on the same four vertices as the line.
        fill(painter, circle(3.5, 18.5, 2).united(circle(9, 9, 2)).united(circle(15, 14.5, 2)).united(circle(20.5, 5, 2)),
             color);
        break;
    case DesignerIcon::mapPin:
        // The hole has radius 2.6 and is centred on the pin's head.
        fill(painter, pin().subtracted(circle(12, 9, 2.6)), color);
        break;
    case DesignerIcon::moreVertical:
        fill(painter, circle(12, 5, 2).united(circle(12, 12, 2)).united(circle(12, 19, 2)), color);
        break;
    case DesignerIcon::textFields:
        // A large T (bar and stem) at the left, with a small t at the right.
        fill(painter,
             rect(2.5, 4, 12, 3).united(rect(7, 4, 3, 16)).united(rect(13.5, 10.5, 8, 2.6)).united(rect(16.2, 10.5, 2.6, 9.5)),
             color);
        break;
    case DesignerIcon::save: {
        // Body with a cut top-right corner; the hub circle and label slot are cut out as holes.
        const QPainterPath body = polygon({{3, 3}, {17, 3}, {21, 7}, {21, 21}, {3, 21}});
        fill(painter, body.subtracted(circle(12, 15.5, 3)).subtracted(rect(6, 5.5, 9, 4.5)), color);
        break;
    }
    case DesignerIcon::visibilityOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // With control points at y 2.5 and 21.5, the lids peak at y 7.25 and 16.75.
        eye.quadTo(12, 2.5, 22, 12);
        eye.quadTo(12, 21.5, 2, 12);
        stroke(painter, eye, color);
        stroke(painter, circle(12, 12, 3), color);
        stroke(painter, polyline({{4, 3.5}, {20, 20.5}}), color, 2.2);
        break;
    }
    case DesignerIcon::lock: {
        QPainterPath shackle;
        shackle.moveTo(8, 11);
        shackle.lineTo(8, 8);
        // Starts at the left (8, 8) and sweeps -180°, clockwise on screen, over the top to (16,
        // 8).
        shackle.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        shackle.lineTo(16, 11);
        stroke(painter, shackle, color);
        // The shackle's legs end at y 11, inside the body's top at 10.5, so the two overlap.
        fill(painter, rect(5, 10.5, 14, 11, 2).subtracted(circle(12, 16, 1.8)), color);
        break;
    }
    case DesignerIcon::number123: {
        // Pixel size 10 is in grid units, so the digits scale with the icon; restore() undoes the
        // font change.
        QFont font = painter.font();
        font.setPixelSize(10);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("123"));
        break;
    }
    case DesignerIcon::numbers:
        for (const auto& line : {std::pair<QPointF, QPointF>{{10, 4}, {8, 20}}, {{16, 4}, {14, 20}},
                                 {{5, 9}, {20, 9}}, {{4, 15}, {19, 15}}})
            stroke(painter, polyline({line.first, line.second}), color);
        break;
    case DesignerIcon::calendar:
        stroke(painter, rect(3.5, 5, 17, 16, 2), color);
        stroke(painter, polyline({{3.5, 10}, {20.5, 10}}), color);
        stroke(painter, polyline({{8, 3}, {8, 6.5}}), color);
        stroke(painter, polyline({{16, 3}, {16, 6.5}}), color);
        fill(painter, rect(13.5, 13, 4, 4, 0.8), color);
        break;
    case DesignerIcon::camera: {
        const QPainterPath body = rect(2, 7, 20, 14, 2.5).united(polygon({{7.5, 7.5}, {9.5, 4}, {14.5, 4}, {16.5, 7.5}}));
        // Cutting the 4.6 circle and adding back the 2.8 one leaves a 1.8-unit gap ringing the
        // lens.
        fill(painter, body.subtracted(circle(12, 14, 4.6)).united(circle(12, 14, 2.8)), color);
        break;
    }
    case DesignerIcon::videoCamera:
        fill(painter, rect(2, 6, 13.5, 12, 2.2).united(polygon({{16.5, 10}, {22, 6.5}, {22, 17.5}, {16.5, 14}})), color);
        break;
    case DesignerIcon::arrowDropDown:
        fill(painter, polygon({{7, 10}, {17, 10}, {12, 15.5}}), color);
        break;
    case DesignerIcon::formLayout:
        fill(painter, rect(3, 3, 8, 8, 1.5).united(rect(13, 3, 8, 8, 1.5)).united(rect(3, 13, 8, 8, 1.5)), color);
        stroke(painter, polyline({{17, 13.5}, {17, 20.5}}), color, 2.2);
        stroke(painter, polyline({{13.5, 17}, {20.5, 17}}), color, 2.2);
        break;
    case DesignerIcon::addLocation: {
        // A plus centred on the head at (12, 9), cut out of the pin.
        const QPainterPath plus = rect(11, 5, 2, 8).united(rect(8, 8, 8, 2));
        fill(painter, pin().subtracted(plus), color);
        break;
    }
    }
    painter.restore();
}

QIcon designerIcon(DesignerIcon icon, const QColor& color, int size)
{
    // Without a QGuiApplication the ratio falls back to 1. At ratio 2 a 24-px icon is a 48 × 48
    // pixmap painted in 24-unit logical coordinates.
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Cleared first, so only the icon's own pixels are opaque.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintDesignerIcon(painter, icon, QRectF(0, 0, size, size), color);
    // Painting is finished before the pixmap goes into the QIcon.
    painter.end();
    return QIcon(pixmap);
}

IconView::IconView(DesignerIcon icon, int size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size)
{
    // Fixed size: layouts cannot stretch or shrink the view.
    setFixedSize(size, size);
}

void IconView::setIcon(DesignerIcon icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    update();
}

void IconView::setColor(const QColor& color)
{
    // Every call repaints, even when the colour is the same.
    color_ = color;
    update();
}

QSize IconView::sizeHint() const
{
    return {size_, size_};
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An invalid colour uses the palette's current text colour each time the view paints.
    paintDesignerIcon(painter, icon_, QRectF(rect()), color_.isValid() ? color_ : palette().color(QPalette::WindowText));
}

} // namespace formloom
