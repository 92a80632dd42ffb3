#pragma once
// The square of a check box, drawn alike by every check box of the kit: a filled square with
// a tick when ticked, an outlined square otherwise. The tick scales with the square.
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace formloom {

// Draws the square in `box` (its outer edge, in logical pixels).
void paintCheckMark(QPainter& painter, const QRectF& box, bool checked, const QColor& fill, const QColor& tick,
                    const QColor& outline);

} // namespace formloom
