/*
 * Sizes and paints a themed push button in one of three looks, picking colours, border, overlay
 * and layout afresh at each paint from the current theme, enabled state, press, hover and keyboard
 * focus. The size hint and the painting use the same font, padding and icon width, so the content
 * drawn fits the hinted width. The focus, enter and leave handlers only record state or ask for a
 * repaint, and paintEvent reads that state.
 */
#include "widgets/action_button.h"

#include "app/app_theme.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QPainter>

namespace formloom {

namespace {
// Side of the square icon and the gap after it; sizeHint and paintEvent both add these two only
// when an icon is set.
constexpr int kIconSize = 18;
constexpr int kIconGap = 8;
} // namespace

ActionButton::ActionButton(Look look, std::optional<DesignerIcon> icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent), look_(look), icon_(icon)
{
    setText(text);
    // Hover events let the hover overlay be redrawn as the pointer moves on and off the button.
    setAttribute(Qt::WA_Hover);
    // Taking the focus on press commits an edit in progress elsewhere before the action runs.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Because minimumSizeHint equals sizeHint, a layout holds the width at the hint; the height is
    // fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ActionButton::setLeadingInset(int inset)
{
    leadingInset_ = inset;
    // The inset changes the hinted width, so the layout is told before the repaint.
    updateGeometry();
    update();
}

QFont ActionButton::buttonFont() const
{
    QFont font = this->font();
    // Text buttons use a 13-pixel label and the other looks 14; sizeHint and paintEvent both take
    // the font from here so that measuring and drawing agree.
    font.setPixelSize(look_ == Look::text ? 13 : 14);
    font.setWeight(QFont::Medium);
    return font;
}

QSize ActionButton::sizeHint() const
{
    const QFontMetrics metrics(buttonFont());
    const int padding = look_ == Look::text ? 10 : 20;
    // For example, a filled button with no inset, an icon and an 80-pixel label hints 0 + 2·20 +
    // 80 + 18 + 8 = 146 wide and 40 high.
    int width = leadingInset_ + 2 * padding + metrics.horizontalAdvance(text());
    if (icon_)
        width += kIconSize + kIconGap;
    return {width, look_ == Look::text ? 34 : 40};
}

QSize ActionButton::minimumSizeHint() const
{
    return sizeHint();
}

void ActionButton::changeEvent(QEvent* event)
{
    // Palette and enabled changes alter the colours chosen in paintEvent, so they schedule a
    // repaint before the base handling.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void ActionButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The half-pixel inset puts a 1-pixel outline on pixel centres, and the left edge also moves
    // by the leading inset; a radius of half the height gives round ends.
    const QRectF shape = QRectF(rect()).adjusted(leadingInset_ + 0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2;
    QColor content = s.primary;
    QColor fillColor = Qt::transparent;
    QPen border = Qt::NoPen;
    switch (look_) {
    case Look::filled:
        fillColor = isEnabled() ? s.primary : theme.palette().color(QPalette::Disabled, QPalette::Button);
        content = s.onPrimary;
        break;
    case Look::outlined:
        border = QPen(isEnabled() ? s.outline : s.outlineVariant, 1);
        break;
    case Look::text:
        break;
    }
    // When disabled, this replaces every look's content colour, including the filled look's
    // onPrimary.
    if (!isEnabled())
        content = theme.palette().color(QPalette::Disabled, QPalette::ButtonText);

    painter.setPen(border);
    painter.setBrush(fillColor);
    painter.drawRoundedRect(shape, radius, radius);
    // The overlay is the content colour at low alpha: 0.12 while pressed, 0.10 for keyboard focus
    // without the pointer over it, and 0.08 otherwise.
    if (isEnabled() && (isDown() || underMouse() || keyboardFocus_)) {
        QColor overlay = content;
        overlay.setAlphaF(isDown() ? 0.12F : (keyboardFocus_ && !underMouse() ? 0.10F : 0.08F));
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(shape, radius, radius);
    }

    const QFont font = buttonFont();
    const QFontMetrics metrics(font);
    const int padding = look_ == Look::text ? 10 : 20;
    int contentWidth = metrics.horizontalAdvance(text()) + (icon_ ? kIconSize + kIconGap : 0);
    // A text button starts at its inset like a row's label; the others centre their content.
    double x = look_ == Look::text ? shape.left() + padding : shape.center().x() - contentWidth / 2.0;
    if (icon_) {
        paintDesignerIcon(painter, *icon_, QRectF(x, shape.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                          content);
        x += kIconSize + kIconGap;
    }
    painter.setFont(font);
    painter.setPen(content);
    // The label may use the space up to the shape's right edge and is elided at the right when it
    // does not fit.
    const QRectF textRect(x, shape.top(), shape.right() - x, shape.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

void ActionButton::focusInEvent(QFocusEvent* event)
{
    // Only Tab and Backtab count as keyboard focus; a click or focus set by the program leaves the
    // flag false.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ActionButton::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void ActionButton::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace formloom
