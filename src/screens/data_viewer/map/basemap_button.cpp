/*
 * Paints the basemap button over the shared card background from paintBasemapCard. Hover and press
 * add a tinted overlay, then the label is drawn on the left and the drop-down arrow on the right.
 * Enter and leave events track hovering and trigger repaints.
 */
#include "screens/data_viewer/map/basemap_button.h"

#include "app/app_theme.h"
#include "screens/data_viewer/map/basemap_menu.h"
#include "widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace formloom {

namespace {

constexpr int kHeight = 36;
constexpr int kSidePadding = 12;
constexpr int kArrowBox = 20;

} // namespace

BasemapButton::BasemapButton(QWidget* parent) : QAbstractButton(parent)
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize BasemapButton::sizeHint() const
{
    // Adds up to text width plus 44. Text 60 wide gives 104 by 36.
    return {kSidePadding + fontMetrics().horizontalAdvance(text()) + 4 + kArrowBox + kSidePadding - 4, kHeight};
}

void BasemapButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    std::optional<QColor> overlay;
    // Pressed takes priority over hover and gets the stronger 10% tint, against 6% for hover.
    if (hovered_ || isDown())
        overlay = withOpacity(s.onSurface, isDown() ? 0.10 : 0.06);
    paintBasemapCard(painter, rect(), s, overlay);
    painter.setPen(s.onSurface);
    // The label stops 8 pixels short of the arrow box, so long text is clipped before the arrow.
    const QRect label(kSidePadding, 0, width() - kSidePadding - kArrowBox - 8, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    // The arrow box starts at width minus 28, leaving 8 pixels to the right edge.
    paintIcon(painter, Icon::arrowDropDown,
              QRectF(width() - kSidePadding - kArrowBox + 4, (height() - kArrowBox) / 2.0, kArrowBox, kArrowBox),
              s.onSurfaceVariant);
}

void BasemapButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void BasemapButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

} // namespace formloom
