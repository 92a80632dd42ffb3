#pragma once
// The vector drawing of a map frame: every layer of the frame in order, each feature that
// the layer's spatial index finds near the view in the layer's feature order, with the
// layer's stroke and fill, line style and point symbols; then the labels of all of them.
#include "map_view/prepared_geometry_cache.h"
#include "screens/data_viewer/map/map_canvas.h"
#include "screens/data_viewer/map/map_frame_content.h"
#include "screens/data_viewer/map/map_label_pass.h"

#include <QRectF>

#include <optional>

namespace formloom {

struct VectorPassOptions {
    // Geometry of at most the second zoom band, as while the user interacts.
    bool fast = false;
    // Labels through `labelPass` (when there is one) for the layers whose label range holds:
    // placed feature by feature, drawn over all the layers.
    bool labels = false;
    MapLabelPass* labelPass = nullptr;
    // Screen geometry reused from nearby views; without it, geometry is prepared afresh.
    PreparedGeometryCache* preparedGeometry = nullptr;
    // Only the features that can reach this strip of the view are drawn (the strip's own
    // clip is the caller's); the pixels inside the strip are those of the whole view.
    std::optional<QRectF> strip;
};

// Draws the frame's layers on `canvas`, clipped to the view.
void paintVectorContent(MapCanvas& canvas, const MapFrameContent& content, const VectorPassOptions& options);

// The stroke of a layer's lines and outlines: its stroke colour at the layer's opacity,
// its stroke width (a width that is not a positive number draws hairlines; at most 4096),
// round caps and joins, anti-aliased.
MapStroke layerStroke(const MapLayerStyle& style);

// The radius of a point symbol: half the point size, at least 1.5 (and at most 4096).
double pointRadius(const MapLayerStyle& style);

} // namespace formloom
