#pragma once
// The layer of online basemap tiles that a map view places under its content: one widget
// filling the view, which fetches, places and draws the tiles of the chosen basemap for
// the view's extent, zoom and pan. The map view owns the layer and tells it every change.
#include "map_view/viewer_basemap.h"

#include <QPointF>

#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace formloom {

class BasemapTileLayer {
public:
    virtual ~BasemapTileLayer() = default;

    // The widget that shows the tiles; the map view keeps it under its content, filling the view.
    virtual QWidget* widget() = 0;
    // Shows `basemap` for a view fitting `extent` ([west, south, east, north] in longitude and
    // latitude) at `zoom` and `pan` (logical pixels), at the widget's current size.
    virtual void showView(ViewerBasemap basemap, const std::array<double, 4>& extent, double zoom, QPointF pan) = 0;
};

// Makes the tile layer of one map view, as a child of `parent`.
using BasemapTileLayerFactory = std::function<std::unique_ptr<BasemapTileLayer>(QWidget* parent)>;

} // namespace formloom
