#include "widgets/themed_combo_box.h"

#include "app/app_theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace formloom {

void ThemedComboBox::showPopup()
{
    // The theme's palette, not the drop-down's own: that one may have a see-through base
    // for an outlined frame.
    const QPalette palette = AppTheme::shown(this).palette();
    view()->window()->setPalette(palette);
    view()->setPalette(palette);
    QComboBox::showPopup();
}

void ThemedComboBox::setFlat(bool flat)
{
    flat_ = flat;
    setFrame(!flat);
    update();
}

void ThemedComboBox::paintEvent(QPaintEvent* event)
{
    if (!flat_) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor text = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);

    constexpr int kArrowBox = 18;
    // Two pixels in, where the text of a line edit in the same frame begins.
    const QRect textRect = rect().adjusted(2, 0, -kArrowBox - 2, 0);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));

    // A small solid arrow head pointing down.
    const QPointF centre(width() - kArrowBox / 2.0, height() / 2.0);
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 4.5, centre.y() - 2.25);
    arrow.lineTo(centre.x() + 4.5, centre.y() - 2.25);
    arrow.lineTo(centre.x(), centre.y() + 2.75);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText));
    painter.drawPath(arrow);
}

} // namespace formloom
