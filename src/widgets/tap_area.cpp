/*
 * Turns a primary press followed by a release inside the widget into a tap callback, and a
 * secondary press into a callback with the global pointer position. It also tracks hover for
 * subclasses to paint. pressed_ ties a release to a press made on this area.
 */
#include "widgets/tap_area.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace formloom {

TapArea::TapArea(QWidget* parent) : QWidget(parent), hover_(this)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);
}

void TapArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && onSecondaryPress_) {
        event->accept();
        // Copied first: the menu's action may rebuild the view that owns this area.
        const auto handler = onSecondaryPress_;
        handler(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void TapArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    if (rect().contains(event->position().toPoint()) && onTap_) {
        // A local copy keeps the callable alive if running it replaces or destroys the stored one.
        const auto onTap = onTap_;
        onTap();
    }
}

void TapArea::hideEvent(QHideEvent* event)
{
    // Forgets a press that was under way, so the area does not report itself pressed while hidden.
    pressed_ = false;
    QWidget::hideEvent(event);
}

void TapArea::enterEvent(QEnterEvent* event)
{
    hover_.setHovered(true);
    update();
    QWidget::enterEvent(event);
}

void TapArea::leaveEvent(QEvent* event)
{
    hover_.setHovered(false);
    update();
    QWidget::leaveEvent(event);
}

} // namespace formloom
