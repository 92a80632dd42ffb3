#include "widgets/themed_check_box.h"

#include "app/app_theme.h"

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
    const QRectF box(kRing + 0.5, (height() - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);

    if (enabled && (underMouse() || hasFocus())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(isChecked() ? s.primary : s.onSurface, hasFocus() ? 0.10 : 0.06));
        painter.drawEllipse(box.center(), kBox / 2.0 + kRing, kBox / 2.0 + kRing);
    }
    const QColor ticked = enabled ? s.primary : withOpacity(s.onSurface, 0.38);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ticked);
        painter.drawRoundedRect(box, 2, 2);
        QPainterPath tick;
        tick.moveTo(box.left() + 4, box.center().y() + 0.5);
        tick.lineTo(box.left() + 7.5, box.bottom() - 4.5);
        tick.lineTo(box.right() - 3.5, box.top() + 4.5);
        painter.setPen(QPen(enabled ? s.onPrimary : s.surface, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(enabled ? s.onSurfaceVariant : withOpacity(s.onSurface, 0.38), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }

    const int left = kRing + kBox + kGap;
    painter.setPen(enabled ? s.onSurface : withOpacity(s.onSurface, 0.38));
    painter.setFont(font());
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - left));
}

} // namespace formloom
