/*
 * Draws and drives a small popup list of basemaps over the map view. openBelow sizes it, places it
 * under a button with right edges aligned and installs an application-wide event filter; a
 * left-button release on a row, Escape or an outside press then leads to close, which removes that
 * filter again. Rows are laid out by rowRect from each basemap's enum value, and rowAt, paintEvent
 * and the click handler all rely on that value being the basemap's index in kViewerBasemaps.
 */
#include "screens/data_viewer/basemap_menu.h"

#include "app/app_theme.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace formloom {

namespace {

constexpr int kPadding = 6;
constexpr int kGap = 4; // between the button and the menu
constexpr int kMarkBox = 18;
constexpr int kWidth = 188;
constexpr int kCornerRadius = 8;

} // namespace

BasemapMenu::BasemapMenu(QWidget* view, std::function<void(ViewerBasemap)> onChosen)
    : QWidget(view), onChosen_(std::move(onChosen))
{
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
    hide();
}

BasemapMenu::~BasemapMenu()
{
    // Removes the application-wide filter in case the menu is destroyed while still open.
    qApp->removeEventFilter(this);
}

QSize BasemapMenu::sizeHint() const
{
    // Padding above and below plus one fixed row per basemap: four basemaps would give 12 + 4 × 36
    // = 156 pixels.
    return {kWidth, 2 * kPadding + static_cast<int>(kViewerBasemaps.size()) * kRowHeight};
}

QRect BasemapMenu::rowRect(ViewerBasemap basemap) const
{
    const int row = static_cast<int>(basemap);
    return {0, kPadding + row * kRowHeight, width(), kRowHeight};
}

void BasemapMenu::openBelow(QWidget* anchor, ViewerBasemap current)
{
    anchor_ = anchor;
    current_ = current;
    hovered_ = -1;
    resize(sizeHint());
    const QWidget* view = parentWidget();
    const QPoint anchorBottomRight = anchor->mapTo(view, QPoint(anchor->width(), anchor->height()));
    // Right-aligns with the anchor, then clamps into the view: an anchor ending at x = 100 gives
    // 100 − 188 = −88, clamped to 0, and a view narrower than the menu also yields 0.
    int x = anchorBottomRight.x() - width();
    x = std::clamp(x, 0, std::max(0, view->width() - width()));
    move(x, anchorBottomRight.y() + kGap);
    raise();
    show();
    // Watches every event in the application, so that Escape and presses anywhere can reach
    // eventFilter.
    qApp->installEventFilter(this);
}

void BasemapMenu::close()
{
    qApp->removeEventFilter(this);
    hide();
}

int BasemapMenu::rowAt(QPoint position) const
{
    for (const ViewerBasemap basemap : kViewerBasemaps) {
        if (rowRect(basemap).contains(position))
            return static_cast<int>(basemap);
    }
    return -1;
}

void paintBasemapCard(QPainter& painter, const QRect& area, const ColorScheme& s, std::optional<QColor> overlay)
{
    QPainterPath card;
    // Insetting by half a pixel puts the 1-pixel antialiased outline on pixel centres.
    card.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(card, s.surfaceContainer);
    if (overlay)
        painter.fillPath(card, *overlay);
    painter.setPen(QPen(s.outlineVariant, 1));
    painter.drawPath(card);
}

void BasemapMenu::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBasemapCard(painter, rect(), s);
    for (const ViewerBasemap basemap : kViewerBasemaps) {
        const QRect row = rowRect(basemap);
        if (hovered_ == static_cast<int>(basemap))
            painter.fillRect(row, withOpacity(s.onSurface, 0.08));
        // The mark box sits 12 pixels in, centred in the row at (36 − 18) / 2 = 9 pixels from its
        // top; the label begins after it at 12 + 18 + 12 = 42.
        const QRectF mark(12, row.top() + (kRowHeight - kMarkBox) / 2.0, kMarkBox, kMarkBox);
        if (basemap == current_)
            paintIcon(painter, Icon::checkMark, mark, s.primary);
        painter.setPen(s.onSurface);
        painter.drawText(row.adjusted(12 + kMarkBox + 12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         viewerBasemapLabel(basemap));
    }
}

void BasemapMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row != hovered_) {
        hovered_ = row;
        update();
    }
}

void BasemapMenu::leaveEvent(QEvent*)
{
    hovered_ = -1;
    update();
}

void BasemapMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // Accepted even when nothing is chosen, so the release never reaches the map beneath.
    event->accept();
    const int row = rowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    // Closing first means the menu is hidden and its filter removed before onChosen_ runs.
    close();
    if (onChosen_)
        onChosen_(kViewerBasemaps[static_cast<std::size_t>(row)]);
}

bool BasemapMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto* target = static_cast<const QWidget*>(watched);
        // A press on the anchor or its children counts as inside, so the button handles it rather
        // than this filter closing the menu.
        const bool inside =
            target == this || isAncestorOf(target) || target == anchor_ || (anchor_ && anchor_->isAncestorOf(target));
        if (!inside)
            close();
    }
    // Presses are only observed, never consumed, so a press outside closes the menu and still
    // reaches its target.
    return QWidget::eventFilter(watched, event);
}

} // namespace formloom
