#include "map_view/feature_hit_test.h"

#include "map_view/geometry_positions.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

// The query square reaches this far round the tap, in logical pixels: the tolerance and a
// little more, since padded bounds are only near the shape.
constexpr double kQueryReach = kHitTolerance + 2.0;
constexpr double kMinimumScale = 1e-12;
constexpr double kDegenerateSegment = 1e-12;
// How many candidates apart the steps of fetching a feature ahead of its use are.
constexpr std::size_t kFetchStep = 8;

// Asks the processor to start loading memory that is read soon. Features lie scattered in
// memory, and a tap in a crowded place measures thousands of them; loading them ahead of
// use keeps the measuring from waiting for memory one feature at a time.
inline void prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

double squaredDistance(QPointF a, QPointF b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

double distance(QPointF a, QPointF b)
{
    return std::sqrt(squaredDistance(a, b));
}

// The squared distance from p to the segment from a to b. Comparing squares picks the same
// nearest segment as comparing distances, without a square root per segment.
double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double vx = b.x() - a.x();
    const double vy = b.y() - a.y();
    const double lengthSquared = vx * vx + vy * vy;
    if (!(lengthSquared > kDegenerateSegment))
        return squaredDistance(p, a);
    const double t = std::clamp(((p.x() - a.x()) * vx + (p.y() - a.y()) * vy) / lengthSquared, 0.0, 1.0);
    return squaredDistance(p, QPointF(a.x() + t * vx, a.y() + t * vy));
}

// The measurements of one tap against one geometry, on its screen points. The best
// distance is shared by all line tests of the geometry; it is kept squared.
class TapMeasure {
public:
    TapMeasure(std::span<const double> display, QPointF tap, const DataMapTransform& transform)
        : display_(display), tap_(tap), transform_(transform)
    {}

    QPointF screen(std::size_t position) const
    {
        return transform_.projectedPoint(display_[2 * position], display_[2 * position + 1]);
    }

    // Measures the tap against the segments of the positions [begin, end), and the closing
    // segment when `closed` and there are two positions or more. True once the tap lies
    // exactly on the line, which ends the measuring.
    bool lineTest(std::size_t begin, std::size_t end, bool closed)
    {
        if (begin >= end)
            return false;
        const QPointF first = screen(begin);
        QPointF previous = first;
        for (std::size_t i = begin + 1; i < end; ++i) {
            const QPointF current = screen(i);
            if (consider(squaredDistanceToSegment(tap_, previous, current)))
                return true;
            previous = current;
        }
        return closed && end - begin >= 2 && consider(squaredDistanceToSegment(tap_, previous, first));
    }

    // Whether the ring of the positions [begin, end), closed from its last to its first,
    // holds the tap (even-odd crossings).
    bool ringContains(std::size_t begin, std::size_t end) const
    {
        if (begin >= end)
            return false;
        bool inside = false;
        const QPointF first = screen(begin);
        QPointF p = first;
        for (std::size_t i = begin + 1; i <= end; ++i) {
            const QPointF q = i < end ? screen(i) : first;
            if ((p.y() > tap_.y()) != (q.y() > tap_.y())) {
                const double x = p.x() + (q.x() - p.x()) * (tap_.y() - p.y()) / (q.y() - p.y());
                if (tap_.x() < x)
                    inside = !inside;
            }
            p = q;
        }
        return inside;
    }

    // The best distance when it is within the tolerance.
    std::optional<double> result() const
    {
        if (!measured_)
            return std::nullopt;
        const double d = std::sqrt(bestSquared_);
        return d <= kHitTolerance ? std::optional<double>(d) : std::nullopt;
    }

private:
    // Keeps the squared distance when it is the first or the best so far; true when it is
    // exactly 0.
    bool consider(double squared)
    {
        if (!measured_ || squared < bestSquared_)
            bestSquared_ = squared;
        measured_ = true;
        return bestSquared_ == 0.0;
    }

    std::span<const double> display_;
    QPointF tap_;
    const DataMapTransform& transform_;
    bool measured_ = false;
    double bestSquared_ = 0.0;
};

std::optional<double> polygonDistance(const MapGeometry& geometry, TapMeasure& measure)
{
    for (std::size_t ring = 0; ring < geometry.partCount(); ++ring) {
        if (measure.lineTest(geometry.partBegin(ring), geometry.partEnd(ring), true))
            return 0.0;
    }
    bool inside = false;
    for (std::size_t ring = 0; ring < geometry.partCount(); ++ring) {
        if (measure.ringContains(geometry.partBegin(ring), geometry.partEnd(ring)))
            inside = !inside;
    }
    return inside ? std::optional<double>(0.0) : measure.result();
}

std::optional<double> multiPolygonDistance(const MapGeometry& geometry, TapMeasure& measure)
{
    for (std::size_t polygon = 0; polygon < geometry.polygonCount(); ++polygon) {
        bool inside = false;
        for (std::size_t ring = geometry.polygonPartBegin(polygon); ring < geometry.polygonPartEnd(polygon); ++ring) {
            if (measure.lineTest(geometry.partBegin(ring), geometry.partEnd(ring), true))
                return 0.0;
            if (measure.ringContains(geometry.partBegin(ring), geometry.partEnd(ring)))
                inside = !inside;
        }
        if (inside)
            return 0.0;
    }
    return measure.result();
}

// The display coordinates of the geometry's positions, worked out through the transform.
std::span<const double> displayCoordinates(const MapGeometry& geometry, const DataMapTransform& transform,
                                           std::vector<double>& scratch)
{
    const std::span<const double> xy = geometry.coordinates();
    if (!transform.useWebMercator())
        return xy;
    scratch.resize(xy.size());
    for (std::size_t i = 0; i < xy.size(); i += 2) {
        const QPointF p = transform.displayPoint(xy[i], xy[i + 1]);
        scratch[i] = p.x();
        scratch[i + 1] = p.y();
    }
    return scratch;
}

} // namespace

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    return std::sqrt(squaredDistanceToSegment(p, a, b));
}

std::optional<QPointF> geometryAnchor(const MapGeometry& geometry, std::span<const double> display,
                                      const DataMapTransform& transform)
{
    const TapMeasure measure(display, QPointF(), transform);
    if (geometry.type() == MapGeometry::Type::Point)
        return display.empty() ? std::nullopt : std::optional<QPointF>(measure.screen(0));
    double sumX = 0.0;
    double sumY = 0.0;
    std::size_t count = 0;
    if (geometry.type() == MapGeometry::Type::Other) {
        // Its positions are not among the typed coordinates; they are found and projected here.
        std::vector<double> scratch;
        const std::span<const double> xy = geometryPositions(geometry, scratch);
        for (std::size_t i = 0; i < xy.size(); i += 2, ++count) {
            const QPointF p = transform.point(xy[i], xy[i + 1]);
            sumX += p.x();
            sumY += p.y();
        }
    } else {
        for (; count < display.size() / 2; ++count) {
            const QPointF p = measure.screen(count);
            sumX += p.x();
            sumY += p.y();
        }
    }
    if (count == 0)
        return std::nullopt;
    return QPointF(sumX / static_cast<double>(count), sumY / static_cast<double>(count));
}

std::optional<QPointF> geometryAnchor(const MapGeometry& geometry, const DataMapTransform& transform)
{
    std::vector<double> scratch;
    return geometryAnchor(geometry, displayCoordinates(geometry, transform, scratch), transform);
}

std::optional<double> geometryHitDistance(const MapGeometry& geometry, std::span<const double> display, QPointF tap,
                                          const DataMapTransform& transform)
{
    TapMeasure measure(display, tap, transform);
    switch (geometry.type()) {
    case MapGeometry::Type::Point: {
        if (display.empty())
            return std::nullopt;
        const double d = distance(tap, measure.screen(0));
        return d <= kHitTolerance ? std::optional<double>(d) : std::nullopt;
    }
    case MapGeometry::Type::LineString:
    case MapGeometry::Type::MultiLineString:
        for (std::size_t part = 0; part < geometry.partCount(); ++part) {
            if (measure.lineTest(geometry.partBegin(part), geometry.partEnd(part), false))
                break;
        }
        return measure.result();
    case MapGeometry::Type::Polygon:
        return polygonDistance(geometry, measure);
    case MapGeometry::Type::MultiPolygon:
        return multiPolygonDistance(geometry, measure);
    case MapGeometry::Type::MultiPoint:
    case MapGeometry::Type::Other:
        break;
    }
    const std::optional<QPointF> anchor = geometryAnchor(geometry, display, transform);
    if (!anchor)
        return std::nullopt;
    const double d = distance(tap, *anchor);
    return d <= kHitTolerance ? std::optional<double>(d) : std::nullopt;
}

std::optional<double> geometryHitDistance(const MapGeometry& geometry, QPointF tap, const DataMapTransform& transform)
{
    std::vector<double> scratch;
    return geometryHitDistance(geometry, displayCoordinates(geometry, transform, scratch), tap, transform);
}

std::vector<FeatureHit> hitTestAll(QPointF tap, QSizeF size, std::span<const MapLayerSource> layers,
                                   std::span<const double> extent, QPointF pan, bool useWebMercator, double zoom,
                                   LayerViewCaches& caches)
{
    // Every hit collected, numbered in collection order so that the nearest twelve can be
    // picked without a full sort and still keep that order at equal distance.
    struct Collected {
        double distance;
        std::size_t order;
        std::size_t layerIndex;
        std::uint32_t featureIndex;
    };
    std::vector<Collected> collected;
    std::vector<std::uint32_t> candidates;
    for (std::size_t layerIndex = layers.size(); layerIndex-- > 0;) {
        const MapLayerSource& layer = layers[layerIndex];
        if (!layer.visible)
            continue;
        LayerViewCache& cache = caches.forLayer(layer);
        const std::optional<CoordinateConverter> converter =
            useWebMercator ? cache.converter() : std::optional<CoordinateConverter>();
        const DataMapTransform transform(size, extent, pan, useWebMercator, zoom, converter);
        const QPointF centre = transform.projectedAtScreen(tap);
        const double reach = kQueryReach / std::max(transform.scale(), kMinimumScale);
        cache.spatialIndex(useWebMercator)
            .query(MapRect{centre.x() - reach, centre.y() - reach, centre.x() + reach, centre.y() + reach}, candidates);
        // Without a converter the Web Mercator index is empty, so no points are needed.
        const WebMercatorPoints* points =
            useWebMercator && converter && !candidates.empty() ? &cache.webMercatorPoints(*converter) : nullptr;
        auto displayOf = [&](std::uint32_t index) {
            return points ? points->feature(index) : layer.features[index]->geometry().coordinates();
        };
        const std::vector<MapFeaturePointer>& features = layer.features.items();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // Three steps ahead, one level of the chain each: the list slot, the feature, its coordinates.
            if (i + 3 * kFetchStep < candidates.size())
                prefetch(&features[candidates[i + 3 * kFetchStep]]);
            if (i + 2 * kFetchStep < candidates.size())
                prefetch(features[candidates[i + 2 * kFetchStep]].get());
            if (i + kFetchStep < candidates.size())
                prefetch(displayOf(candidates[i + kFetchStep]).data());
            const std::uint32_t index = candidates[i];
            const MapGeometry& geometry = layer.features[index]->geometry();
            if (const std::optional<double> d = geometryHitDistance(geometry, displayOf(index), tap, transform))
                collected.push_back({*d, collected.size(), layerIndex, index});
        }
    }
    const std::size_t kept = std::min(collected.size(), kMaxFeatureHits);
    std::partial_sort(collected.begin(), collected.begin() + static_cast<std::ptrdiff_t>(kept), collected.end(),
                      [](const Collected& a, const Collected& b) {
                          return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
                      });
    std::vector<FeatureHit> hits;
    hits.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Collected& c = collected[i];
        const MapLayerSource& layer = layers[c.layerIndex];
        hits.push_back(FeatureHit{c.layerIndex, layer.serial(), c.featureIndex, layer.features[c.featureIndex]});
    }
    return hits;
}

} // namespace formloom
