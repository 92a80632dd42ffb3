#pragma once
// What a map view derives from one layer's features, made on first use and kept while the
// layer is shown: the padded bounds of every feature, the spatial index for each display
// system and the Web Mercator points for each converter asked for.
//
// Derived data depends only on the features and the coordinate system, which stay as they
// were loaded; the layer's name, visibility, style and labels may change freely. The cache
// holds the layer's feature list (shared, not copied) and tells by isFor() whether it still
// belongs to a layer. Used from one thread at a time.
#include "map_view/feature_spatial_index.h"
#include "map_view/map_rect.h"
#include "map_view/web_mercator_points.h"
#include "models/map_compiler_models.h"
#include "services/map_projection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace formloom {

class LayerViewCache {
public:
    // Detects the layer's coordinate converter; everything else waits for its first use.
    explicit LayerViewCache(const MapLayerSource& layer);

    // Whether this is the cache of that layer: the same layer serial, the very same feature
    // list, and the same extent and coordinate-system text.
    bool isFor(const MapLayerSource& layer) const;

    std::uint64_t layerSerial() const { return serial_; }
    const MapFeatureList& features() const { return features_; }
    // The layer's converter to longitude and latitude, or nothing when it has none.
    const std::optional<CoordinateConverter>& converter() const { return converter_; }

    // The padded bounds of the feature at `index` of the list; nothing when its geometry has
    // no positions. The first call computes them for every feature.
    const std::optional<MapRect>& featureBounds(std::size_t index);

    // The layer's index in its own units, or in Web Mercator through its converter (empty
    // for a layer without converter). Each is built on its first use.
    const FeatureSpatialIndex& spatialIndex(bool useWebMercator) { return *sharedSpatialIndex(useWebMercator); }
    // The same, shared: it stays valid for its holder after the cache is gone.
    std::shared_ptr<const FeatureSpatialIndex> sharedSpatialIndex(bool useWebMercator);

    // Whether the index of that display system has been built.
    bool hasSpatialIndex(bool useWebMercator) const
    {
        return static_cast<bool>(useWebMercator ? webMercatorIndex_ : nativeIndex_);
    }
    // Whether the Web Mercator points through `converter` have been converted.
    bool hasWebMercatorPoints(const CoordinateConverter& converter) const;

    // The Web Mercator points of every position through `converter`, converted on first use.
    const WebMercatorPoints& webMercatorPoints(const CoordinateConverter& converter)
    {
        return *sharedWebMercatorPoints(converter);
    }
    // The same, shared.
    std::shared_ptr<const WebMercatorPoints> sharedWebMercatorPoints(const CoordinateConverter& converter);

private:
    void computeBounds();
    std::shared_ptr<const FeatureSpatialIndex> buildWebMercatorIndex();

    std::uint64_t serial_;
    MapFeatureList features_;
    std::vector<double> extent_;
    std::optional<QString> crsWkt_;
    std::optional<CoordinateConverter> converter_;

    bool boundsComputed_ = false;
    std::vector<std::optional<MapRect>> bounds_;
    std::shared_ptr<const FeatureSpatialIndex> nativeIndex_;
    std::shared_ptr<const FeatureSpatialIndex> webMercatorIndex_;
    std::vector<std::shared_ptr<const WebMercatorPoints>> points_;
};

} // namespace formloom
