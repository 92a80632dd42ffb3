/*
 * Chooses each icon's drawing from the style tables, falling back across styles, and paints it
 * directly or into pixmaps for Qt's own widgets.
 */
#include "widgets/icons.h"

#include "widgets/icon_styles.h"

#include <QPainter>

namespace formloom {

namespace {

std::optional<IconDrawing> drawingIn(Icon icon, IconStyle style)
{
    switch (style) {
    case IconStyle::regular:
        return regularIconDrawing(icon);
    case IconStyle::light:
        return lightIconDrawing(icon);
    case IconStyle::filled:
        return filledIconDrawing(icon);
    }
    return std::nullopt;
}

IconDrawing drawingOf(Icon icon, IconStyle style)
{
    // The style asked for comes first, then regular, light and filled: a camera asked for in
    // light, which has no light drawing, is looked up in regular next. With no drawing anywhere,
    // the icon paints nothing.
    for (const IconStyle tried : {style, IconStyle::regular, IconStyle::light, IconStyle::filled}) {
        if (std::optional<IconDrawing> drawing = drawingIn(icon, tried))
            return *std::move(drawing);
    }
    return IconDrawing();
}

} // namespace

void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color, IconStyle style)
{
    drawingOf(icon, style).paint(painter, box, color);
}

QPixmap iconPixmap(Icon icon, int size, const QColor& color, qreal devicePixelRatio, IconStyle style)
{
    // The buffer holds size times ratio physical pixels, e.g. 48 for a size of 24 at 2.0, while
    // painting stays in logical units.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, icon, QRectF(0, 0, size, size), color, style);
    return pixmap;
}

QIcon makeIcon(Icon icon, const QColor& normal, const QColor& disabled, IconStyle style)
{
    QIcon result;
    // Six sizes at two ratios in two modes add 24 pixmaps.
    for (const int size : {16, 18, 20, 24, 32, 48}) {
        for (const qreal ratio : {1.0, 2.0}) {
            result.addPixmap(iconPixmap(icon, size, normal, ratio, style), QIcon::Normal);
            result.addPixmap(iconPixmap(icon, size, disabled, ratio, style), QIcon::Disabled);
        }
    }
    return result;
}

} // namespace formloom
