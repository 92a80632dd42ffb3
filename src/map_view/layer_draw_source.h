#pragma once
// What one paint draws of one layer, safe to read on any thread while the map view goes
// on: a copy of the layer as it is at the paint (its style and labels; its features are
// shared, not copied), the serial of the layer it copies, the converter of the paint's
// display system, and the derived data a paint reads, shared with the layer's cache.
#include "map_view/feature_spatial_index.h"
#include "map_view/web_mercator_points.h"
#include "models/map_compiler_models.h"
#include "services/map_projection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace formloom {

struct LayerDrawSource {
    MapLayerSource layer;
    std::uint64_t layerSerial = 0;
    // The layer's converter under Web Mercator display; nothing in native display.
    std::optional<CoordinateConverter> converter;
    // The spatial index of the paint's display system.
    std::shared_ptr<const FeatureSpatialIndex> index;
    // Under Web Mercator display with a converter, the layer's Web Mercator points.
    std::shared_ptr<const WebMercatorPoints> points;

    // The display coordinates of the positions of feature `index`, x then y.
    std::span<const double> display(std::size_t feature) const
    {
        return points ? points->feature(feature) : layer.features[feature]->geometry().coordinates();
    }
};

} // namespace formloom
