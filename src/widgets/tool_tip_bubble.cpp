/*
 * Draws a tooltip as a rounded, click-through child widget of the area, sized to its word-wrapped
 * text plus the style's padding and placed relative to the target's centre. showFor stores the
 * text and style and sizes the bubble before placing it, because placeFor uses the bubble's
 * current width and height.
 */
#include "widgets/tool_tip_bubble.h"

#include "widgets/fonts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace formloom {

namespace {

// Longer texts wrap at this width.
constexpr int kMaxTextWidth = 360;
// From the target's centre down to the bubble's top edge.
constexpr int kVerticalOffset = 24;

} // namespace

ToolTipBubble::ToolTipBubble(QWidget* area) : QWidget(area)
{
    setObjectName(QStringLiteral("toolTipBubble"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ToolTipBubble::showFor(const QWidget* target, const QString& text, const AppTheme::Tooltip& style)
{
    text_ = text;
    style_ = style;
    setFont(logicalFont(target, style.textSize));
    resize(sizeHint());
    move(placeFor(target));
    raise();
    update();
    show();
}

QSize ToolTipBubble::sizeHint() const
{
    // The 10000 px height only bounds the layout; text wider than 360 px wraps.
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, kMaxTextWidth, 10000), Qt::TextWordWrap, text_);
    return bounds.size().grownBy(style_.padding);
}

QPoint ToolTipBubble::placeFor(const QWidget* target) const
{
    const QWidget* area = parentWidget();
    const QPoint centre = target->mapTo(area, target->rect().center());
    QPoint at(centre.x() - width() / 2, centre.y() + kVerticalOffset);
    const QRect room = area->rect();
    // The bubble flips above the target only when it overflows below and fits above; otherwise it
    // stays below, even when cut off.
    if (at.y() + height() > room.bottom() && centre.y() - kVerticalOffset - height() >= room.top())
        at.setY(centre.y() - kVerticalOffset - height());
    // Keeps the bubble inside the area horizontally. When the bubble is wider than the area, the
    // upper bound falls back to the left edge, so clamp's bounds stay ordered.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
    return at;
}

void ToolTipBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.background);
    painter.drawRoundedRect(QRectF(rect()), style_.cornerRadius, style_.cornerRadius);
    painter.setPen(style_.text);
    painter.setFont(font());
    painter.drawText(rect().marginsRemoved(style_.padding), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace formloom
