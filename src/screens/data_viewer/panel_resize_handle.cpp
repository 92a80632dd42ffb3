/*
 * Turns left-button drags into resize callbacks. A press records the pointer's global coordinate
 * along the handle's axis, each move reports the change since the previous move, and the release
 * ends the drag. Global coordinates keep the steps right even while the handle moves under the
 * pointer as its panels resize.
 */
#include "screens/data_viewer/panel_resize_handle.h"

#include "app/app_theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace formloom {

PanelResizeHandle::PanelResizeHandle(Qt::Orientation orientation, Drag drag, QWidget* parent)
    : QWidget(parent), orientation_(orientation), drag_(std::move(drag))
{
    if (orientation_ == Qt::Vertical) {
        setFixedWidth(kThickness);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(kThickness);
        setCursor(Qt::SplitVCursor);
    }
}

double PanelResizeHandle::along(const QPointF& point) const
{
    // A vertical strip separates side-by-side panels, so it tracks x.
    return orientation_ == Qt::Vertical ? point.x() : point.y();
}

void PanelResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor divider = AppTheme::of(this).divider;
    // The strip is the divider colour at 28% opacity, with a solid rounded grip centred on it.
    painter.fillRect(rect(), withOpacity(divider, 0.28));
    const QSize grip = orientation_ == Qt::Vertical ? QSize(2, 34) : QSize(38, 2);
    QRect box(QPoint(0, 0), grip);
    box.moveCenter(rect().center());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(divider);
    painter.drawRoundedRect(box, 1, 1);
}

void PanelResizeHandle::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base handler and start no drag.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    last_ = along(event->globalPosition());
    if (drag_.started)
        drag_.started();
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const double at = along(event->globalPosition());
    const double delta = at - last_;
    last_ = at;
    // Moves with no change along the axis are not reported.
    if (delta != 0.0 && drag_.moved)
        drag_.moved(delta);
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing any button other than the left one during a drag does not end it.
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    if (drag_.ended)
        drag_.ended();
}

} // namespace formloom
