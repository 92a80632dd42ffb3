/*
 * Paints a ToggleRow as a title on the left and a pill-shaped switch track on the right, in the
 * palette's active or disabled group. Focus or hover tints the whole row. The on state fills the
 * track with the highlight colour and moves a larger thumb to the right end.
 */
#include "widgets/switch_row.h"

#include <QPainter>

namespace formloom {

namespace {
constexpr int kTrackWidth = 36;
constexpr int kTrackHeight = 20;
} // namespace

QSize SwitchRow::sizeHint() const
{
    // Title width plus the 36 px track and 16 px of spacing, at a fixed height of 36 px.
    return QSize(fontMetrics().horizontalAdvance(text()) + kTrackWidth + 16, 36);
}

void SwitchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const bool on = isChecked();

    if (hasFocus()) {
        QColor focus = pal.color(QPalette::Highlight);
        focus.setAlphaF(0.10f);
        painter.fillRect(rect(), focus);
    } else if (underMouse()) {
        QColor hover = pal.color(QPalette::WindowText);
        hover.setAlphaF(0.04f);
        painter.fillRect(rect(), hover);
    }

    const QRectF track(width() - kTrackWidth - 4, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    painter.setPen(on ? QPen(Qt::NoPen) : QPen(pal.color(group, QPalette::Mid), 1.5));
    painter.setBrush(on ? pal.color(group, QPalette::Highlight) : pal.color(group, QPalette::Button));
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // The thumb is 14 px across when on and 10 px when off. Its centre sits 10 px in from the
    // track's end, so the on thumb leaves 3 px to the edge and the off thumb leaves 5 px.
    const double thumb = on ? kTrackHeight - 6.0 : kTrackHeight - 10.0;
    const double cx = on ? track.right() - kTrackHeight / 2.0 : track.left() + kTrackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? pal.color(group, QPalette::HighlightedText) : pal.color(group, QPalette::Mid));
    painter.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);

    painter.setPen(pal.color(group, QPalette::WindowText));
    painter.drawText(rect().adjusted(0, 0, -kTrackWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - kTrackWidth - 12));
}

} // namespace formloom
