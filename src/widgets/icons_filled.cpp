/*
 * Gives the few icons that have a solid style their filled drawings, and builds the bug that both
 * styles share. Cut-outs rely on a path's default odd-even fill: an inner subpath added to an
 * outline becomes a hole.
 */
#include "widgets/icon_styles.h"

namespace formloom {

namespace {

QPainterPath houseShape()
{
    // One closed outline: the door's notch runs up from the floor at x 10, across to 14 and back
    // down, so the door stays unfilled.
    return polylinePath(
        {{10, 20}, {10, 14}, {14, 14}, {14, 20}, {19, 20}, {19, 12}, {22, 12}, {12, 3}, {2, 12}, {5, 12}, {5, 20}},
        true);
}

// A pencil: its shaft and, apart from it, its end.
QPainterPath pencil()
{
    QPainterPath path;
    addPolyline(path, {{3, 17.25}, {3, 21}, {6.75, 21}, {17.81, 9.94}, {14.06, 6.19}}, true);
    addPolyline(path, {{20.71, 7.04}, {18.37, 4.7}, {16.96, 3.29}, {15.13, 5.12}, {18.88, 8.87}}, true);
    return path;
}

QPainterPath shackle()
{
    QPainterPath path;
    path.moveTo(8.5, 10.5);
    path.lineTo(8.5, 7.5);
    // Starting at the box's left side, a sweep of -180 degrees runs over the top of the 7-unit box
    // to its right side at x 15.5.
    path.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
    path.lineTo(15.5, 10.5);
    return path;
}

// A camera's body with its lens cut out.
QPainterPath cameraBody()
{
    QPainterPath path = roundedRectPath(QRectF(2, 6.5, 20, 14), 2.2);
    path.addEllipse(QPointF(12, 13.5), 3.6, 3.6);
    return path;
}

// A disk with its label and its shutter cut out.
QPainterPath disk()
{
    QPainterPath path = polylinePath({{3, 3}, {17, 3}, {21, 7}, {21, 21}, {3, 21}}, true);
    path.addEllipse(QPointF(12, 15.5), 2.8, 2.8);
    path.addRect(QRectF(6, 5.5, 9, 4));
    return path;
}

} // namespace

IconDrawing bugDrawing(bool filled)
{
    IconDrawing d(1.8);
    const QPainterPath body = ellipsePath({12, 14.5}, 4.6, 5.8);
    // The fill is also outlined with the same path, so the filled body is as large as the outlined
    // one.
    if (filled)
        d.fill(body);
    d.stroke(body);
    QPainterPath head;
    const QRectF headBox(8.8, 5.6, 6.4, 6.0);
    head.arcMoveTo(headBox, 0);
    head.arcTo(headBox, 0, 180);
    head.closeSubpath();
    d.fill(head).stroke(head);
    for (const double y : {11.0, 14.5, 18.0}) {
        // The legs at y 11 and 18 tilt by -1.925 and 1.925 towards their outer ends; the middle
        // pair stays level.
        const double tilt = (y - 14.5) * 0.55;
        d.line({{7.4, y}, {3.6, y + tilt}}).line({{16.6, y}, {20.4, y + tilt}});
    }
    d.line({{10.4, 6.2}, {8.6, 3.4}}).line({{13.6, 6.2}, {15.4, 3.4}});
    // Only the outline gets the centre seam; on the solid body it would not show.
    if (!filled)
        d.line({{12, 11.5}, {12, 18.5}});
    return d;
}

std::optional<IconDrawing> filledIconDrawing(Icon icon)
{
    IconDrawing d;
    switch (icon) {
    case Icon::home:
        return d.fill(houseShape());
    case Icon::edit:
        return d.fill(pencil());
    case Icon::lock:
        return d.fill(roundedRectPath(QRectF(5, 10, 14, 11), 2)).stroke(shackle());
    case Icon::camera:
        return d.fill(cameraBody()).fill(polylinePath({{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}}, true));
    case Icon::videoCamera:
        return d.fill(roundedRectPath(QRectF(2, 6, 14, 12), 2))
            .fill(polylinePath({{16, 10}, {22, 6.5}, {22, 17.5}, {16, 14}}, true));
    case Icon::save:
        return d.fill(disk());
    case Icon::bug:
        return bugDrawing(true);
    default:
        return std::nullopt;
    }
}

} // namespace formloom
