/*
 * Paints a rounded rectangle outlined in the palette's Midlight colour and filled with the chosen
 * colour role, and repaints whenever the palette changes.
 */
#include "widgets/framed_box.h"

#include <QEvent>
#include <QPainter>

namespace formloom {

FramedBox::FramedBox(QPalette::ColorRole fill, int cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(fill), cornerRadius_(cornerRadius)
{}

void FramedBox::changeEvent(QEvent* event)
{
    // Repaints at once, so new palette colours show without waiting for another paint.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void FramedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Midlight), 1));
    painter.setBrush(palette().color(fill_));
    // Inset by half a pixel, so the one-pixel antialiased outline lies on whole pixels inside the
    // widget instead of being cut in half at its edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_, cornerRadius_);
}

} // namespace formloom
