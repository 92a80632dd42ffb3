#pragma once
// A transparent layer of the map view that shows one map painter's drawing, filling the
// view and letting every pointer through to the view. Each rebuild of the map view hands
// it a new painter; it repaints only when that painter draws something else.
#include "screens/data_viewer/map/data_map_painter.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace formloom {

class MapPainterView : public QWidget {
    Q_OBJECT

public:
    explicit MapPainterView(QWidget* parent = nullptr);

    // Shows `painter` from now on, repainting when it draws differently from the last one.
    void setPainter(DataMapPainter painter);
    // Drops the painter: nothing is drawn until the next one comes.
    void clearPainter();
    // Draws `fallback` instead of the painter (for a painter that cannot draw yet), or the
    // painter again when it is empty.
    void setFallback(std::function<void(MapCanvas& canvas, QSizeF size)> fallback);
    const std::optional<DataMapPainter>& painter() const { return painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<DataMapPainter> painter_;
    std::function<void(MapCanvas& canvas, QSizeF size)> fallback_;
};

} // namespace formloom
