/*
 * Draws the live preview's icons as vector shapes on a 24-unit grid, so one set of coordinates
 * serves any size. paintPreviewIcon maps the grid onto the given bounds and fills or strokes the
 * chosen shape in one colour. previewPixmap paints that into a transparent pixmap at a device
 * pixel ratio, and previewIcon wraps the pixmap in a QIcon. strokePen and paintBug serve the
 * stroked shapes and the debugger's two bug variants.
 */
#include "screens/live_preview/live_preview_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace formloom::live_preview {

namespace {

// Round caps and joins give line ends and corners a rounded finish at small sizes.
QPen strokePen(const QColor& color, qreal width = 2.0)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The shape of a bug: body, head, six legs and two feelers. The body is filled or outlined.
void paintBug(QPainter& p, const QColor& color, bool filled)
{
    p.setPen(strokePen(color, 1.8));
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    p.drawEllipse(QPointF(12, 14.5), 4.6, 5.8);
    // The head is always filled: drawChord from 0 to 180 degrees (Qt counts angles in sixteenths)
    // gives the upper half of its ellipse.
    p.setBrush(color);
    p.drawChord(QRectF(8.8, 5.6, 6.4, 6.0), 0, 180 * 16);
    for (const qreal y : {11.0, 14.5, 18.0}) {
        // Each leg slants by its distance from the body's middle: y 11 gives a tilt of -1.925 so
        // the leg points up, 14.5 gives 0, and 18 gives +1.925 so it points down.
        const qreal tilt = (y - 14.5) * 0.55;
        p.drawLine(QPointF(7.4, y), QPointF(3.6, y + tilt));
        p.drawLine(QPointF(16.6, y), QPointF(20.4, y + tilt));
    }
    p.drawLine(QPointF(10.4, 6.2), QPointF(8.6, 3.4));
    p.drawLine(QPointF(13.6, 6.2), QPointF(15.4, 3.4));
    // Only the outlined bug gets a line down its body, from 11.5 to 18.5.
    if (!filled)
        p.drawLine(QPointF(12, 11.5), QPointF(12, 18.5));
}

} // namespace

void paintPreviewIcon(QPainter& painter, PreviewIcon icon, const QRectF& bounds, const QColor& color)
{
    // save and restore leave the caller's pen, brush and transform as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(bounds.topLeft());
    // Scales grid units to the bounds: bounds of 48 by 48 give a factor of 2, so the point (12,
    // 12) lands at their centre.
    painter.scale(bounds.width() / 24.0, bounds.height() / 24.0);
    painter.setPen(Qt::NoPen);
    // Filled shapes are the default; the stroked cases switch the pen in and the brush out.
    painter.setBrush(color);
    QPainterPath path;
    // With odd-even filling, a subpath inside another is cut out, which makes the camera's lens
    // and the save icon's disc and label into holes.
    path.setFillRule(Qt::OddEvenFill);
    switch (icon) {
    case PreviewIcon::home:
        path.moveTo(10, 20);
        path.lineTo(10, 14);
        path.lineTo(14, 14);
        path.lineTo(14, 20);
        path.lineTo(19, 20);
        path.lineTo(19, 12);
        path.lineTo(22, 12);
        path.lineTo(12, 3);
        path.lineTo(2, 12);
        path.lineTo(5, 12);
        path.lineTo(5, 20);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    case PreviewIcon::reset: {
        painter.setPen(strokePen(color));
        painter.setBrush(Qt::NoBrush);
        // An open circle from 50 degrees round 290 degrees, leaving a gap at the top right where
        // the arrowhead triangle sits.
        painter.drawArc(QRectF(5, 5, 14, 14), 50 * 16, 290 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        path.moveTo(20.5, 3.5);
        path.lineTo(20.5, 10.5);
        path.lineTo(13.5, 10.5);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case PreviewIcon::debuggerFilled:
    case PreviewIcon::debuggerOutlined:
        paintBug(painter, color, icon == PreviewIcon::debuggerFilled);
        break;
    case PreviewIcon::design:
        path.moveTo(3, 17.25);
        path.lineTo(3, 21);
        path.lineTo(6.75, 21);
        path.lineTo(17.81, 9.94);
        path.lineTo(14.06, 6.19);
        path.closeSubpath();
        path.moveTo(20.71, 7.04);
        path.lineTo(18.37, 4.7);
        path.lineTo(16.96, 3.29);
        path.lineTo(15.13, 5.12);
        path.lineTo(18.88, 8.87);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    case PreviewIcon::back:
        painter.setPen(strokePen(color));
        painter.drawLine(QPointF(19.5, 12), QPointF(5, 12));
        painter.drawPolyline(QPolygonF({QPointF(11, 5.5), QPointF(4.5, 12), QPointF(11, 18.5)}));
        break;
    case PreviewIcon::lock:
        // The body is filled with the default brush first; then the pen and brush switch for the
        // stroked shackle, two uprights joined over the top by the half-arc from 180 degrees.
        painter.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        painter.setPen(strokePen(color));
        painter.setBrush(Qt::NoBrush);
        path.moveTo(8.5, 10.5);
        path.lineTo(8.5, 7.5);
        path.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
        path.lineTo(15.5, 10.5);
        painter.drawPath(path);
        break;
    case PreviewIcon::blocked:
        painter.setPen(strokePen(color));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        break;
    case PreviewIcon::calendar:
        painter.setPen(strokePen(color, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(3.5, 8.5, 17, 1.8));
        for (const qreal x : {7.0, 11.0, 15.0})
            painter.drawRect(QRectF(x, 13, 2.2, 2.2));
        break;
    case PreviewIcon::camera:
        path.addRoundedRect(QRectF(2, 6.5, 20, 14), 2.2, 2.2);
        path.addEllipse(QPointF(12, 13.5), 3.6, 3.6);
        painter.drawPath(path);
        painter.drawPolygon(QPolygonF({QPointF(8, 7), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(16, 7)}));
        break;
    case PreviewIcon::videoCamera:
        painter.drawRoundedRect(QRectF(2, 6, 14, 12), 2, 2);
        painter.drawPolygon(QPolygonF({QPointF(16, 10), QPointF(22, 6.5), QPointF(22, 17.5), QPointF(16, 14)}));
        break;
    case PreviewIcon::save:
        path.moveTo(3, 3);
        path.lineTo(17, 3);
        path.lineTo(21, 7);
        path.lineTo(21, 21);
        path.lineTo(3, 21);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 15.5), 2.8, 2.8);
        path.addRect(QRectF(6, 5.5, 9, 4));
        painter.drawPath(path);
        break;
    }
    painter.restore();
}

QPixmap previewPixmap(PreviewIcon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    // The pixmap holds size times the ratio in device pixels but reports its logical size: 22 at
    // ratio 2 gives 44 by 44 pixels drawn as 22 by 22.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintPreviewIcon(painter, icon, QRectF(0, 0, size, size), color);
    return pixmap;
}

QIcon previewIcon(PreviewIcon icon, const QColor& color, int size)
{
    // previewPixmap is called without a ratio here, so it takes its default device pixel ratio.
    return QIcon(previewPixmap(icon, color, size));
}

} // namespace formloom::live_preview
