/*
 * Small styling helpers shared by the live preview widgets, each changing one thing: font, text
 * colour, alpha, or wrapping an icon pixmap.
 */
#include "screens/live_preview/preview_style.h"

#include "widgets/fonts.h"

#include <QWidget>

namespace formloom::live_preview {

void setPixelFont(QWidget* widget, double size, QFont::Weight weight)
{
    QFont font = widget->font();
    setLogicalPixelSize(font, size);
    font.setWeight(weight);
    widget->setFont(font);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // QLabel draws its text in the WindowText role.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QColor faded(QColor color, double opacity)
{
    // The alpha is replaced, not multiplied: a half-transparent input with opacity 0.8 comes out
    // at 0.8.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QIcon buttonIcon(Icon icon, IconStyle style, const QColor& color, int size)
{
    return QIcon(iconPixmap(icon, size, color, kIconPixelRatio, style));
}

} // namespace formloom::live_preview
