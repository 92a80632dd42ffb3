/*
 * Works out the map view's extents, zoom limits and view moves for the Data Viewer. setLayers
 * caches four things: the layer count, whether the layers' projection keys differ, the online
 * extent and the union of the native extents. displayUsesWebMercator and extent read that cache
 * together with the current basemap, and every other method builds a DataMapTransform over
 * extent() for the size and zoom it is given. The wheel, gesture, fit and basemap moves clamp the
 * zoom below maximumAllowedZoom, and all but applyBasemap's early return then pass the pan through
 * clampPanToBasemapWorld. The fits and the centre methods read lastSize, so it must be positive
 * first or they return nothing.
 */
#include "map_view/data_map_view_state.h"

#include "core/nan_keeping_min_max.h"
#include "map_view/geometry_bounds.h"
#include "map_view/layer_projection.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

// The fallback extent, used when no layer gives four extent numbers.
const std::vector<double> kWorld{-180.0, -85.0, 180.0, 85.0};

constexpr double kWheelRate = 0.0068;
constexpr double kLeastWheelFactor = 0.55;
constexpr double kMostWheelFactor = 1.82;
constexpr double kLeastSensitivity = 1.0;
constexpr double kMostSensitivity = 5.0;
// A wheel step that moves the zoom by less than this does nothing.
constexpr double kLeastZoomChange = 1e-4;
constexpr double kTileSide = 256.0;
// The share of its own size by which a zoom target may shrink before it stops shrinking.
constexpr double kSmallestTargetShare = 1.0 / 1'000'000.0;
constexpr double kFeaturePadding = 0.94;

// The upper bound is at least `least`, so std::clamp always gets a valid range; a `most` below
// `least` yields `least`.
double clampZoom(double zoom, double least, double most)
{
    // A NaN zoom (from a NaN extent) falls to the least zoom rather than spreading.
    return std::isnan(zoom) ? least : std::clamp(zoom, least, std::max(least, most));
}

QPointF centreOf(QSizeF size)
{
    return QPointF(size.width() / 2.0, size.height() / 2.0);
}

} // namespace

// Both extents stay the world box until setLayers replaces them.
DataMapViewState::DataMapViewState() : nativeExtent_(kWorld), onlineExtent_(kWorld) {}

void DataMapViewState::setLayers(std::span<const MapLayerSource> layers)
{
    layerCount_ = layers.size();
    onlineExtent_ = onlineExtentForLayers(layers);
    needCommonProjection_ = false;
    // A single layer, or none, never needs a common projection.
    if (layers.size() >= 2) {
        const QString first = layerProjectionKey(layers.front());
        needCommonProjection_ = std::any_of(layers.begin() + 1, layers.end(), [&](const MapLayerSource& layer) {
            return layerProjectionKey(layer) != first;
        });
    }
    std::optional<std::vector<double>> native;
    for (const MapLayerSource& layer : layers) {
        // Layers with fewer than four extent numbers are left out of the union; only the first
        // four numbers of the others count.
        if (layer.extent.size() < 4)
            continue;
        if (!native) {
            native = std::vector<double>(layer.extent.begin(), layer.extent.begin() + 4);
            continue;
        }
        std::vector<double>& e = *native;
        // Indexes 0 and 1 take the minimum and 2 and 3 the maximum, so the union keeps the order
        // [minX, minY, maxX, maxY].
        e[0] = minimumKeepingNaN(e[0], layer.extent[0]);
        e[1] = minimumKeepingNaN(e[1], layer.extent[1]);
        e[2] = maximumKeepingNaN(e[2], layer.extent[2]);
        e[3] = maximumKeepingNaN(e[3], layer.extent[3]);
    }
    nativeExtent_ = native ? std::move(*native) : kWorld;
}

bool DataMapViewState::displayUsesWebMercator() const
{
    // With a basemap chosen, the layers' ability to lie over it decides; without one, only a
    // projection mismatch where every layer converts switches the display.
    if (basemap != ViewerBasemap::none)
        return canUseOnlineBasemap();
    return needCommonProjection_ && onlineExtent_.has_value();
}

const std::vector<double>& DataMapViewState::extent() const
{
    // The online extent is checked again because an empty layer list can use a basemap; without an
    // online extent the native one is used.
    if (displayUsesWebMercator() && onlineExtent_)
        return *onlineExtent_;
    return nativeExtent_;
}

DataMapTransform DataMapViewState::transform(QSizeF size, QPointF atPan, double atZoom,
                                             std::optional<CoordinateConverter> converter) const
{
    return DataMapTransform(size, extent(), atPan, displayUsesWebMercator(), atZoom, std::move(converter));
}

double DataMapViewState::maximumAllowedZoom(QSizeF size) const
{
    if (!showsOnlineBasemap())
        return kMostZoom;
    // The scale at zoom 1 is taken with Web Mercator on, matching showsOnlineBasemap; the floor of
    // 1e-12 keeps the division finite.
    const double scaleAtOne = DataMapTransform(size, extent(), QPointF(), true, 1.0).scale();
    // Example: level 19 with scaleAtOne 256 gives 2^19 × 256 / 256 = 524288; with scaleAtOne 100
    // it gives about 1342177, which is cut to 1,000,000.
    const double limit = std::exp2(deepestBasemapLevel(basemap)) * kTileSide / std::max(scaleAtOne, 1e-12);
    return clampZoom(limit, 1.0, kMostZoom);
}

QPointF DataMapViewState::clampPanToBasemapWorld(QSizeF size, QPointF atPan, double atZoom) const
{
    if (!showsOnlineBasemap())
        return atPan;
    QPointF result = atPan;
    // The second pass measures the corners again with the moved pan and corrects whatever the
    // first pass left outside.
    for (int pass = 0; pass < 2; ++pass) {
        const DataMapTransform t(size, extent(), result, true, atZoom);
        const QPointF a = t.projectedAtScreen(QPointF(0.0, 0.0));
        const QPointF b = t.projectedAtScreen(QPointF(size.width(), size.height()));
        const double minX = std::min(a.x(), b.x());
        const double maxX = std::max(a.x(), b.x());
        const double minY = std::min(a.y(), b.y());
        const double maxY = std::max(a.y(), b.y());
        // The projected world spans 0 to 1 here; a view wider than that cannot fit inside it, so
        // that axis is left alone.
        if (maxX - minX <= 1.0) {
            if (minX < 0.0)
                result.rx() -= -minX * t.scale();
            if (maxX > 1.0)
                result.rx() += (maxX - 1.0) * t.scale();
        }
        // The y corrections run with the opposite signs of the x ones.
        if (maxY - minY <= 1.0) {
            if (minY < 0.0)
                result.ry() += -minY * t.scale();
            if (maxY > 1.0)
                result.ry() -= (maxY - 1.0) * t.scale();
        }
    }
    return result;
}

double DataMapViewState::wheelFactor(double dy, double sensitivity)
{
    // A NaN sensitivity counts as the most sensitive.
    const double k =
        std::isnan(sensitivity) ? kMostSensitivity : std::clamp(sensitivity, kLeastSensitivity, kMostSensitivity);
    // Example: sensitivity 1 and dy −120 give e^0.816 ≈ 2.26, clamped to 1.82; dy 120 gives ≈
    // 0.44, clamped to 0.55.
    return std::clamp(std::exp(k * kWheelRate * -dy), kLeastWheelFactor, kMostWheelFactor);
}

std::optional<DataMapViewState::View> DataMapViewState::wheelStep(double dy, double sensitivity, QPointF cursor,
                                                                  QSizeF size) const
{
    if (dy == 0.0 || !std::isfinite(dy))
        return std::nullopt;
    const double target = clampZoom(zoom * wheelFactor(dy, sensitivity), kLeastZoom, maximumAllowedZoom(size));
    // Written as a negated ≥ so that a NaN difference also returns nothing.
    if (!(std::fabs(target - zoom) >= kLeastZoomChange))
        return std::nullopt;
    // p is the projected point under the cursor now, and q is where p lands on screen at the
    // target zoom with the old pan; adding cursor − q to the pan puts p back under the cursor.
    const QPointF p = transform(size, pan, zoom).projectedAtScreen(cursor);
    const QPointF q = transform(size, pan, target).projectedPoint(p);
    const QPointF moved = pan + cursor - q;
    if (!std::isfinite(moved.x()) || !std::isfinite(moved.y()))
        return std::nullopt;
    return View{target, clampPanToBasemapWorld(size, moved, target)};
}

DataMapViewState::View DataMapViewState::gestureStep(double startZoom, QPointF previousPan, double scale,
                                                     QPointF focalMove, QSizeF size) const
{
    // The zoom scales from the gesture's starting zoom rather than the current one, so repeated
    // updates don't compound.
    const double z = clampZoom(startZoom * scale, kLeastZoom, maximumAllowedZoom(size));
    return View{z, clampPanToBasemapWorld(size, previousPan + focalMove, z)};
}

std::optional<DataMapViewState::View> DataMapViewState::fitExtent(std::span<const double> target,
                                                                  const std::optional<QString>& crsWkt,
                                                                  double paddingFactor) const
{
    if (!hasLayout() || target.size() < 4)
        return std::nullopt;
    std::vector<double> fitted(target.begin(), target.end());
    // Under Web Mercator the target is converted so that it shares extent()'s units.
    if (displayUsesWebMercator())
        fitted = convertExtentForBasemap(target, crsWkt);
    const std::vector<double>& e = extent();
    const double ew = std::max(std::fabs(e[2] - e[0]), 1e-9);
    const double eh = std::max(std::fabs(e[3] - e[1]), 1e-9);
    // The floors keep the divisions finite; a point-sized target gives a ratio of 1,000,000, which
    // the clamp then limits.
    const double tw = std::max(std::fabs(fitted[2] - fitted[0]), ew * kSmallestTargetShare);
    const double th = std::max(std::fabs(fitted[3] - fitted[1]), eh * kSmallestTargetShare);
    // Example: an extent 100 by 100 and a target 10 by 5 give min(10, 20) × 0.94 = 9.4.
    const double z = clampZoom(std::min(ew / tw, eh / th) * paddingFactor, kLeastFitZoom, maximumAllowedZoom(lastSize));
    // The target's centre, placed at pan zero, is moved by the pan to the view's centre.
    const QPointF c =
        transform(lastSize, QPointF(), z).point((fitted[0] + fitted[2]) / 2.0, (fitted[1] + fitted[3]) / 2.0);
    return View{z, clampPanToBasemapWorld(lastSize, centreOf(lastSize) - c, z)};
}

std::optional<DataMapViewState::View> DataMapViewState::fitFeature(const CompiledMapFeature& feature,
                                                                   const MapLayerSource* layer) const
{
    const std::optional<MapRect> bounds = geometryBounds(feature.geometry());
    if (!bounds || !hasLayout())
        return std::nullopt;
    const MapGeometry::Type type = feature.geometry().type();
    // Lines and polygons fit their bounds; points and multipoints are centred at the highest zoom,
    // however far apart the multipoint's points lie.
    if (type != MapGeometry::Type::Point && type != MapGeometry::Type::MultiPoint) {
        const std::vector<double> box{bounds->left, bounds->top, bounds->right, bounds->bottom};
        return fitExtent(box, layer ? layer->crsWkt : std::nullopt, kFeaturePadding);
    }
    const double z = maximumAllowedZoom(lastSize);
    std::optional<CoordinateConverter> converter;
    // Without Web Mercator display or a known layer, the bounds go to the transform unconverted.
    if (displayUsesWebMercator() && layer)
        converter = layerCoordinateConverter(*layer);
    const QPointF c = transform(lastSize, QPointF(), z, converter)
                          .point((bounds->left + bounds->right) / 2.0, (bounds->top + bounds->bottom) / 2.0);
    return View{z, clampPanToBasemapWorld(lastSize, centreOf(lastSize) - c, z)};
}

std::optional<QPointF> DataMapViewState::centerCoordinate() const
{
    if (!hasLayout())
        return std::nullopt;
    return transform(lastSize, pan, zoom).projectedAtScreen(centreOf(lastSize));
}

std::optional<QPointF> DataMapViewState::panCentering(QPointF coordinate) const
{
    if (!hasLayout())
        return std::nullopt;
    const QPointF q = transform(lastSize, QPointF(), zoom).projectedPoint(coordinate);
    return clampPanToBasemapWorld(lastSize, centreOf(lastSize) - q, zoom);
}

void DataMapViewState::applyBasemap(ViewerBasemap chosen)
{
    basemap = chosen;
    if (!hasLayout())
        return;
    // The limit can change with the basemap; satellite imagery goes one level deeper than the
    // other basemaps.
    const double clamped = clampZoom(zoom, kLeastZoom, maximumAllowedZoom(lastSize));
    // The pan is measured in pixels from the fitted extent's centre, so scaling it with the
    // zoom keeps the point at the view's centre where it was.
    if (clamped != zoom && zoom > 0.0 && std::isfinite(zoom))
        pan *= clamped / zoom;
    zoom = clamped;
    // The pan is held to the world only after the zoom is settled, since the clamp depends on the
    // zoom.
    pan = clampPanToBasemapWorld(lastSize, pan, zoom);
}

int deepestBasemapLevel(ViewerBasemap basemap)
{
    return basemap == ViewerBasemap::esriSatellite ? 20 : 19;
}

} // namespace formloom
