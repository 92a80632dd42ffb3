/*
 * Sizes and paints a themed push button whose label, padding, height and weight depend on its
 * style, its size and whether it has an icon. leftPadding, rightPadding and contentLeft feed both
 * sizeHint and paintEvent, so measuring and drawing agree. The event handlers keep hover and
 * keyboard-focus flags, repaint, and paintEvent turns the flags into an overlay; entering and
 * leaving also emit entered and left after the base handling. The setters change one field, then
 * ask for new geometry, a repaint or both.
 */
#include "widgets/app_button.h"

#include "app/app_theme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace formloom {

namespace {

// Heights of the medium and large button, the large button's padding on both sides, the side of an
// icon-only button, and the icon and gap beside a label.
constexpr int kHeight = 36;
constexpr int kLargeHeight = 40;
constexpr int kLargePadding = 18;
constexpr int kIconButtonSide = 32;
constexpr int kIconSize = 18;
constexpr int kGap = 8;

} // namespace

AppButton::AppButton(const QString& text, std::optional<Icon> icon, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style), icon_(icon)
{
    // An icon-only button has no label text, so sizeHint and paintEvent never measure or draw it;
    // the text serves as its tooltip.
    if (style_ == Style::icon)
        setToolTip(text);
    else
        setText(text);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    setFont(f);
    // Only the keyboard gives this button focus; a click does not take it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppButton::setIconKind(std::optional<Icon> icon)
{
    icon_ = icon;
    updateGeometry();
    update();
}

void AppButton::setIconStyle(IconStyle style)
{
    iconStyle_ = style;
    update();
}

void AppButton::setButtonSize(Size size)
{
    size_ = size;
    QFont f = font();
    // Only the weight changes; the 14-pixel size set in the constructor is kept.
    f.setWeight(size == Size::large ? QFont::DemiBold : QFont::Medium);
    setFont(f);
    updateGeometry();
    update();
}

int AppButton::leftPadding() const
{
    if (size_ == Size::large)
        return kLargePadding;
    // Medium left padding is 12 with an icon or for a text button without one, and 20 for the
    // other styles without an icon.
    return icon_ ? 12 : (style_ == Style::text ? 12 : 20);
}

int AppButton::rightPadding() const
{
    if (size_ == Size::large)
        return kLargePadding;
    // Medium right padding is 16 for a text button with an icon, 20 for the other styles, and 12
    // for a text button without an icon.
    return icon_ || style_ != Style::text ? (style_ == Style::text ? 16 : 20) : 12;
}

double AppButton::contentLeft() const
{
    if (size_ != Size::large)
        return leftPadding();
    // A large button centres its icon and label.
    const double iconWidth = icon_ ? kIconSize + kGap : 0;
    // The padding plays no part here; for example, a 200-wide button with an icon (18 + 8) and a
    // 100-pixel label starts at (200 − 26 − 100) / 2 = 37.
    return (width() - iconWidth - QFontMetricsF(font()).horizontalAdvance(text())) / 2.0;
}

QSize AppButton::sizeHint() const
{
    if (style_ == Style::icon)
        return {kIconButtonSide, kIconButtonSide};
    // A large button's label is measured up to the next whole pixel, a medium one's to the nearest.
    const int textWidth = size_ == Size::large
                              ? static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())))
                              : fontMetrics().horizontalAdvance(text());
    const int iconWidth = icon_ ? kIconSize + kGap : 0;
    // For example, a medium filled button with an icon and a 50-pixel label hints 12 + 26 + 50 +
    // 20 = 108 wide and 36 high.
    return {leftPadding() + iconWidth + textWidth + rightPadding(), size_ == Size::large ? kLargeHeight : kHeight};
}

void AppButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::shown(this).scheme;
    const bool enabled = isEnabled();
    // The content colour follows the style; a disabled button replaces it with onSurface at 38%
    // opacity.
    QColor content = style_ == Style::filled ? s.onPrimary : style_ == Style::icon ? s.onSurfaceVariant : s.primary;
    if (!enabled)
        content = withOpacity(s.onSurface, 0.38);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres; a radius of half the height
    // gives round ends.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    if (style_ == Style::filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(enabled ? s.primary : withOpacity(s.onSurface, 0.12));
        painter.drawRoundedRect(box, radius, radius);
    } else if (style_ == Style::outlined) {
        painter.setPen(QPen(enabled ? s.outline : withOpacity(s.onSurface, 0.12), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }
    // The overlay uses onPrimary on a filled button and the content colour otherwise, at 0.10
    // while pressed and 0.08 for hover or keyboard focus.
    if (enabled && (hovered_ || isDown() || keyboardFocus_)) {
        const double opacity = isDown() ? 0.10 : 0.08;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(style_ == Style::filled ? s.onPrimary : content, opacity));
        painter.drawRoundedRect(box, radius, radius);
    }

    if (style_ == Style::icon) {
        if (icon_) {
            // An icon-only button centres a 20-pixel icon, larger than the 18 pixels used beside a
            // label.
            const QRectF iconBox((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20);
            paintIcon(painter, *icon_, iconBox, content, iconStyle_);
        }
        return;
    }
    double x = contentLeft();
    if (icon_) {
        paintIcon(painter, *icon_, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), content, iconStyle_);
        x += kIconSize + kGap;
    }
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void AppButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
    // The signal follows the base handling, so a receiver already sees the hover repaint
    // scheduled.
    Q_EMIT entered();
}

void AppButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // A shortcut also counts as keyboard focus here, besides Tab and Backtab.
    keyboardFocus_ =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void AppButton::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void AppButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
    Q_EMIT left();
}

} // namespace formloom
