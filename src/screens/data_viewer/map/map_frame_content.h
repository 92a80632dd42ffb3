#pragma once
// Everything one full-mode map frame draws, taken at the paint that asks for it: the
// visible layers as they are then, and the view. It reads nothing that the screen goes on
// editing, so a frame can be drawn from it on any thread.
#include "map_view/layer_draw_source.h"

#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <vector>

namespace formloom {

struct MapFrameContent {
    // The visible layers in list order, the first at the bottom.
    std::vector<LayerDrawSource> layers;
    // The display extent the view fits, [minX, minY, maxX, maxY].
    std::vector<double> extent;
    double zoom = 1.0;
    QPointF pan;
    bool useWebMercator = false;
    // The view in logical pixels.
    QSizeF size;
    // The content signature of all the layers at the paint.
    std::uint64_t signature = 0;
};

} // namespace formloom
