/*
 * Builds a layer's derived view data on demand. Padded bounds for every feature are computed once
 * and feed both the native index and the Web Mercator index, which converts each bounds box. Web
 * Mercator points are kept per converter in a list searched in order. Each index is built at most
 * once and then handed out shared.
 */
#include "map_view/layer_view_cache.h"

#include "map_view/feature_runs.h"
#include "map_view/geometry_bounds.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace formloom {

namespace {

// The rectangle in Web Mercator of padded bounds in layer units: the box round the four
// corners and the centre, each converted.
MapRect webMercatorRect(const MapRect& bounds, const CoordinateConverter& converter)
{
    // The centre is converted beside the corners so the box also covers where the converted middle
    // lands.
    const double cx = (bounds.left + bounds.right) / 2.0;
    const double cy = (bounds.top + bounds.bottom) / 2.0;
    const std::array<ProjectedPoint, 5> points{
        projectPointForBasemap(converter, bounds.left, bounds.top),
        projectPointForBasemap(converter, bounds.left, bounds.bottom),
        projectPointForBasemap(converter, bounds.right, bounds.top),
        projectPointForBasemap(converter, bounds.right, bounds.bottom),
        projectPointForBasemap(converter, cx, cy),
    };
    // Seeded with the first point; growToInclude then widens it over all five.
    MapRect rect{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const ProjectedPoint& p : points)
        growToInclude(rect, p.x, p.y);
    return rect;
}

} // namespace

LayerViewCache::LayerViewCache(const MapLayerSource& layer)
    : serial_(layer.serial()), features_(layer.features), extent_(layer.extent), crsWkt_(layer.crsWkt),
      converter_(layerCoordinateConverter(layer))
{
    // Lists longer than a 32-bit count can hold make construction throw std::length_error.
    if (features_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many features in one layer");
}

bool LayerViewCache::isFor(const MapLayerSource& layer) const
{
    // Extent and coordinate text are compared too, since the converter was made from the layer at
    // construction.
    return layer.serial() == serial_ && layer.features.isSameList(features_) && layer.extent == extent_ &&
           layer.crsWkt == crsWkt_;
}

const std::optional<MapRect>& LayerViewCache::featureBounds(std::size_t index)
{
    computeBounds();
    // at() throws std::out_of_range for an index past the feature list instead of reading beyond
    // it.
    return bounds_.at(index);
}

std::shared_ptr<const FeatureSpatialIndex> LayerViewCache::sharedSpatialIndex(bool useWebMercator)
{
    if (useWebMercator) {
        if (!webMercatorIndex_)
            webMercatorIndex_ = buildWebMercatorIndex();
        return webMercatorIndex_;
    }
    if (!nativeIndex_) {
        computeBounds();
        // The native index is built straight from the padded bounds in layer units.
        nativeIndex_ = std::make_shared<const FeatureSpatialIndex>(bounds_);
    }
    return nativeIndex_;
}

std::shared_ptr<const WebMercatorPoints> LayerViewCache::sharedWebMercatorPoints(const CoordinateConverter& converter)
{
    // Each distinct converter gets its own points, found by comparing converters; the list grows
    // by one per new converter.
    for (const std::shared_ptr<const WebMercatorPoints>& points : points_) {
        if (points->converter() == converter)
            return points;
    }
    points_.push_back(std::make_shared<const WebMercatorPoints>(features_, converter));
    return points_.back();
}

bool LayerViewCache::hasWebMercatorPoints(const CoordinateConverter& converter) const
{
    return std::any_of(points_.begin(), points_.end(),
                       [&](const auto& points) { return points->converter() == converter; });
}

void LayerViewCache::computeBounds()
{
    if (boundsComputed_)
        return;
    // Sized before the runs so each run only writes into slots that already exist.
    bounds_.resize(features_.size());
    forFeatureRuns(features_.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            bounds_[i] = geometryBounds(features_[i]->geometry());
    });
    // Set only once every slot is filled, so a throw partway leaves the next call to start over.
    boundsComputed_ = true;
}

std::shared_ptr<const FeatureSpatialIndex> LayerViewCache::buildWebMercatorIndex()
{
    // A layer without a converter gets an empty index, which is kept like any other and not
    // rebuilt.
    if (!converter_)
        return std::make_shared<const FeatureSpatialIndex>();
    computeBounds();
    std::vector<std::optional<MapRect>> rects(bounds_.size());
    forFeatureRuns(bounds_.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // Features without positions stay without a rectangle in the Web Mercator index as
            // well.
            if (bounds_[i])
                rects[i] = webMercatorRect(*bounds_[i], *converter_);
        }
    });
    return std::make_shared<const FeatureSpatialIndex>(rects);
}

} // namespace formloom
