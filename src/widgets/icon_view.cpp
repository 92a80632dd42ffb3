/*
 * A fixed square widget that paints its icon over its whole rectangle, taking its foreground
 * role's colour at each paint while no valid colour is set; the setters schedule a repaint.
 */
#include "widgets/icon_view.h"

#include <QPainter>

namespace formloom {

IconView::IconView(Icon icon, int size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size)
{
    setFixedSize(size, size);
}

void IconView::setIcon(Icon icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    update();
}

void IconView::setIconStyle(IconStyle style)
{
    style_ = style;
    update();
}

void IconView::setColor(const QColor& color)
{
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
    paintIcon(painter, icon_, QRectF(rect()), color_.isValid() ? color_ : palette().color(foregroundRole()), style_);
}

} // namespace formloom
