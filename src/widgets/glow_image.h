#pragma once
// The soft glow round a rounded box, as a shadow with a blur radius draws it, in an image
// that is drawn once and then laid under the box wherever it moves.
#include <QColor>
#include <QImage>
#include <QSizeF>

namespace formloom {

// `color` blurred by `blur` (as a shadow's blur radius) round a box of `box` grown by
// `spread`, in an image that reaches `glowMargin(blur)` past the grown box on every side.
QImage glowImage(const QSizeF& box, double cornerRadius, double blur, double spread, const QColor& color,
                 qreal devicePixelRatio);
// How far a glow of `blur` reaches beyond its box.
double glowMargin(double blur);

} // namespace formloom
