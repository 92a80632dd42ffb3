/*
 * Paints a QCheckBox as a theme-coloured box with a check mark and an elided label, with a round
 * hover or focus halo around the box. The size leaves a 4 px ring on each side of the box for that
 * halo, and the whole widget rect counts as the click target.
 */
#include "widgets/themed_check_box.h"

#include "app/app_theme.h"
#include "widgets/check_mark.h"

#include <QPainter>
#include <QPainterPath>

namespace formloom {

namespace {

constexpr int kBox = 18;
constexpr int kGap = 10;
// Room round the box for the hover and focus ring.
constexpr int kRing = 4;

} // namespace

ThemedCheckBox::ThemedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize ThemedCheckBox::sizeHint() const
{
    // Width is ring, 18 px box, 10 px gap, text and ring. Height is at least 26 px (box plus both
    // rings), or the text height plus 4 when that is taller.
    return {kRing + kBox + kGap + fontMetrics().horizontalAdvance(text()) + kRing,
            std::max(kBox + 2 * kRing, fontMetrics().height() + 4)};
}

bool ThemedCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void ThemedCheckBox::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::shown(this).scheme;
    const bool enabled = isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half a pixel and made one pixel smaller, so a one-pixel outline falls on
    // whole pixels.
    const QRectF box(kRing + 0.5, (height() - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);

    if (enabled && (underMouse() || hasFocus())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(isChecked() ? s.primary : s.onSurface, hasFocus() ? 0.10 : 0.06));
        painter.drawEllipse(box.center(), kBox / 2.0 + kRing, kBox / 2.0 + kRing);
    }
    const QColor muted = withOpacity(s.onSurface, 0.38);
    paintCheckMark(painter, box, isChecked(), enabled ? s.primary : muted, enabled ? s.onPrimary : s.surface,
                   enabled ? s.onSurfaceVariant : muted);

    const int left = kRing + kBox + kGap;
    painter.setPen(enabled ? s.onSurface : withOpacity(s.onSurface, 0.38));
    painter.setFont(font());
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - left));
}

} // namespace formloom
