/*
 * Shows a DataMapPainter's drawing in a widget that ignores mouse events; a fallback drawing,
 * while set, is drawn instead of the painter until the next setPainter clears it.
 */
#include "screens/data_viewer/map/map_painter_view.h"

#include "screens/data_viewer/map/painter_map_canvas.h"

#include <QPainter>

namespace formloom {

MapPainterView::MapPainterView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MapPainterView::setPainter(DataMapPainter painter)
{
    // After a fallback or with no painter before, a repaint is always needed; otherwise the new
    // painter decides by comparing itself with the old one.
    const bool repaint = fallback_ || !painter_ || painter.shouldRepaint(*painter_);
    painter_.emplace(std::move(painter));
    fallback_ = nullptr;
    if (repaint)
        update();
}

void MapPainterView::clearPainter()
{
    painter_.reset();
    update();
}

void MapPainterView::setFallback(std::function<void(MapCanvas& canvas, QSizeF size)> fallback)
{
    fallback_ = std::move(fallback);
    update();
}

void MapPainterView::paintEvent(QPaintEvent*)
{
    if (!fallback_ && !painter_)
        return;
    QPainter painter(this);
    PainterMapCanvas canvas(painter);
    if (fallback_)
        fallback_(canvas, size());
    else
        painter_->paint(canvas, size());
}

} // namespace formloom
