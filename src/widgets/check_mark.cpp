/*
 * Draws the check square in one of two forms, an outline when unchecked or a fill with a tick when
 * checked. The tick's corners are fractions of the box width, so it scales with the box.
 */
#include "widgets/check_mark.h"

#include <QPainterPath>
#include <QPen>

namespace formloom {

void paintCheckMark(QPainter& painter, const QRectF& box, bool checked, const QColor& fill, const QColor& tick,
                    const QColor& outline)
{
    if (!checked) {
        painter.setPen(QPen(outline, 2));
        painter.setBrush(Qt::NoBrush);
        // Pulling the path in half a pixel keeps most of the 2-px stroke inside box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 2, 2);
    const double w = box.width();
    QPainterPath path;
    path.moveTo(box.left() + 0.235 * w, box.center().y() + 0.5);
    path.lineTo(box.left() + 0.42 * w, box.bottom() - 0.26 * w);
    path.lineTo(box.right() - 0.2 * w, box.top() + 0.26 * w);
    painter.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace formloom
