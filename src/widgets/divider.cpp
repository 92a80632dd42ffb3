/*
 * Paints a one-pixel line centred across the box in the divider colour of the theme shown for the
 * widget, shortened at its start and end by the two indents.
 */
#include "widgets/divider.h"

#include "app/app_theme.h"

#include <QPainter>

namespace formloom {

Divider::Divider(Qt::Orientation orientation, int extent, int indent, int endIndent, QWidget* parent)
    : QWidget(parent), orientation_(orientation), indent_(indent), endIndent_(endIndent)
{
    // The box is fixed at `extent` across the line and expands along it.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(extent);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(extent);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = AppTheme::shown(this).divider;
    // For a horizontal divider 9 high and 100 wide with indent 16 and endIndent 0, this fills (16,
    // 4, 84, 1).
    if (orientation_ == Qt::Horizontal)
        painter.fillRect(QRect(indent_, height() / 2, width() - indent_ - endIndent_, 1), color);
    else
        painter.fillRect(QRect(width() / 2, indent_, 1, height() - indent_ - endIndent_), color);
}

} // namespace formloom
