/*
 * Fits a map extent to a view. The constructor projects the extent's corners when Web Mercator
 * display is on. It then derives the scale and the screen position of the extent's left and top
 * edges, which the inline mappings in the header use.
 */
#include "map_view/data_map_transform.h"

#include "core/nan_keeping_min_max.h"

#include <stdexcept>

namespace formloom {

namespace {

// The fitting room at zoom 1 leaves 20 logical pixels free on each side.
constexpr double kFitMargin = 40.0;
// The smallest extent width or height, so a degenerate extent still has a scale.
constexpr double kMinimumSpan = 1e-12;
// How far beyond the view a paint reaches, in logical pixels.
constexpr double kVisibleOverscan = 40.0;

} // namespace

DataMapTransform::DataMapTransform(QSizeF size, std::span<const double> extent, QPointF pan, bool useWebMercator,
                                   double zoom, std::optional<CoordinateConverter> sourceCoordinateConverter)
    : pan_(pan), useWebMercator_(useWebMercator), converter_(sourceCoordinateConverter)
{
    if (extent.size() < 4)
        throw std::invalid_argument("a map extent needs four numbers");
    if (useWebMercator) {
        const ProjectedPoint a = webMercator(extent[0], extent[1]);
        const ProjectedPoint b = webMercator(extent[2], extent[3]);
        const MapRect corners = rectSpanning(a.x, a.y, b.x, b.y);
        effectiveExtent_ = {corners.left, corners.top, corners.right, corners.bottom};
    } else {
        effectiveExtent_ = {extent[0], extent[1], extent[2], extent[3]};
    }
    width_ = maximumKeepingNaN(effectiveExtent_[2] - effectiveExtent_[0], kMinimumSpan);
    height_ = maximumKeepingNaN(effectiveExtent_[3] - effectiveExtent_[1], kMinimumSpan);
    const double roomX = maximumKeepingNaN(size.width() - kFitMargin, 1.0);
    const double roomY = maximumKeepingNaN(size.height() - kFitMargin, 1.0);
    // The tighter axis sets the scale before zoom multiplies it: an 840 by 440 view and a 100 by
    // 100 extent give rooms of 800 and 400, so the scale is 4 at zoom 1.
    scale_ = minimumKeepingNaN(roomX / width_, roomY / height_) * zoom;
    // Centres the scaled extent, then shifts it by the pan: 840 minus 400, halved, puts the left
    // edge at 220 plus pan x.
    left_ = (size.width() - scale_ * width_) / 2.0 + pan.x();
    top_ = (size.height() - scale_ * height_) / 2.0 + pan.y();
}

QPointF DataMapTransform::displayPoint(double x, double y) const
{
    if (!useWebMercator_)
        return QPointF(x, y);
    const GeoPosition position = converter_ ? (*converter_)(x, y) : GeoPosition{x, y};
    const ProjectedPoint p = webMercator(position.longitude, position.latitude);
    return QPointF(p.x, p.y);
}

MapRect visibleProjectedRect(const DataMapTransform& transform, QSizeF size)
{
    // Screen y grows downward while display y grows upward, so these two corners come back with a
    // holding the larger display y.
    const QPointF a = transform.projectedAtScreen(QPointF(-kVisibleOverscan, -kVisibleOverscan));
    const QPointF b =
        transform.projectedAtScreen(QPointF(size.width() + kVisibleOverscan, size.height() + kVisibleOverscan));
    return rectSpanning(a.x(), a.y(), b.x(), b.y());
}

} // namespace formloom
