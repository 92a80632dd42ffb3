/*
 * Paints a round button itself: first a translucent disc in the theme's on-surface colour when it
 * is pressed, hovered or focused from the keyboard, then its icon inset in the circle. Focus
 * events record how focus arrived, and entering or leaving repaints so the hover disc follows the
 * pointer.
 */
#include "widgets/icon_button.h"

#include "app/app_theme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>

namespace formloom {

IconButton::IconButton(DesignerIcon icon, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The fixed 32 by 32 size keeps the disc a circle whatever the layout offers.
    setFixedSize(sizeHint());
}

QSize IconButton::sizeHint() const
{
    return {32, 32};
}

void IconButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse() || keyboardFocus_)) {
        QColor overlay = theme.scheme.onSurface;
        // Pressing shows 12% opacity, hover or keyboard focus 8%.
        overlay.setAlphaF(isDown() ? 0.12F : 0.08F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawEllipse(QRectF(rect()));
    }
    const QColor color = isEnabled() ? theme.scheme.onSurfaceVariant
                                     : theme.palette().color(QPalette::Disabled, QPalette::ButtonText);
    // A 6-pixel inset leaves the icon a 20 by 20 box inside the 32-pixel circle.
    paintDesignerIcon(painter, icon_, QRectF(rect()).adjusted(6, 6, -6, -6), color);
}

void IconButton::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void IconButton::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void IconButton::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace formloom
