#pragma once
// Which features a tap on the map touches, measured in logical pixels on the screen: points
// within 8 pixels, lines and outlines within 8 pixels of a segment, polygons anywhere inside
// (even-odd over their rings, so a hole is outside), and any other shape within 8 pixels
// of the mean of its points.
//
// A geometry's positions are read through their display coordinates: the positions
// themselves in native display, their Web Mercator points (converted once per layer) in
// Web Mercator display.
#include "map_view/data_map_transform.h"
#include "map_view/feature_hit.h"
#include "map_view/layer_view_caches.h"
#include "models/map_compiler_models.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <span>
#include <vector>

namespace formloom {

// How far from a shape a tap still touches it, in logical pixels.
inline constexpr double kHitTolerance = 8.0;
// The most hits one tap returns.
inline constexpr std::size_t kMaxFeatureHits = 12;

// The hits of a tap at `tap` in a view of `size` showing `extent` at `zoom` and `pan`:
// visible layers from the last (drawn on top) to the first, in each the features whose
// padded bounds come within 10 pixels of the tap, measured; at most 12, nearest first, and
// at equal distance in the order collected (upper layer first, then query order).
std::vector<FeatureHit> hitTestAll(QPointF tap, QSizeF size, std::span<const MapLayerSource> layers,
                                   std::span<const double> extent, QPointF pan, bool useWebMercator, double zoom,
                                   LayerViewCaches& caches);

// The distance in logical pixels from the tap to the geometry, 0 inside a polygon; nothing
// when it is farther than 8 or the geometry has nothing to measure. `display` holds the
// display coordinates of the geometry's positions.
std::optional<double> geometryHitDistance(const MapGeometry& geometry, std::span<const double> display, QPointF tap,
                                          const DataMapTransform& transform);
// The same, with the display coordinates worked out through the transform.
std::optional<double> geometryHitDistance(const MapGeometry& geometry, QPointF tap, const DataMapTransform& transform);

// The screen point of a point geometry, else the mean of the screen points of all its
// positions; nothing without positions.
std::optional<QPointF> geometryAnchor(const MapGeometry& geometry, std::span<const double> display,
                                      const DataMapTransform& transform);
std::optional<QPointF> geometryAnchor(const MapGeometry& geometry, const DataMapTransform& transform);

// The distance from p to the segment from a to b (to a when the segment has no length).
double distanceToSegment(QPointF p, QPointF a, QPointF b);

} // namespace formloom
