#pragma once
// The viewport transform of a map view: fits an extent into a view of logical pixels at a
// zoom and a pan, and maps between display coordinates and the screen both ways.
//
// Display coordinates are a layer's own units (native display) or normalised Web Mercator;
// in both, larger y is higher on the screen. Under Web Mercator display the extent is given
// in longitude and latitude and its corners are projected before fitting. A transform is a
// small value, cheap to build per layer, per paint or per tap, and never changes.
#include "map_view/map_rect.h"
#include "services/map_projection.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>
#include <span>

namespace formloom {

class DataMapTransform {
public:
    // `extent` is [minX, minY, maxX, maxY] (further entries ignored); throws
    // std::invalid_argument when it has fewer than four. `sourceCoordinateConverter` turns
    // layer positions into longitude and latitude for point() under Web Mercator display;
    // without it the positions are taken as longitude and latitude.
    DataMapTransform(QSizeF size, std::span<const double> extent, QPointF pan, bool useWebMercator, double zoom,
                     std::optional<CoordinateConverter> sourceCoordinateConverter = std::nullopt);

    // The screen position of a layer position (x, y). Under Web Mercator display this
    // converts on every call; code that projects a layer's positions many times projects
    // its cached Web Mercator points (WebMercatorPoints) with projectedPoint instead.
    QPointF point(double x, double y) const { return projectedPoint(displayPoint(x, y)); }

    // The display coordinates of a layer position: itself in native display, else its
    // converted longitude and latitude in normalised Web Mercator.
    QPointF displayPoint(double x, double y) const;

    // The screen position of display coordinates.
    QPointF projectedPoint(double x, double y) const
    {
        return QPointF(left_ + (x - effectiveExtent_[0]) * scale_, top_ + (effectiveExtent_[3] - y) * scale_);
    }
    QPointF projectedPoint(QPointF display) const { return projectedPoint(display.x(), display.y()); }

    // The display coordinates under a screen position; the exact inverse of projectedPoint.
    QPointF projectedAtScreen(QPointF screen) const
    {
        return QPointF(effectiveExtent_[0] + (screen.x() - left_) / scale_,
                       effectiveExtent_[3] - (screen.y() - top_) / scale_);
    }

    // The fitted extent in display units, [minX, minY, maxX, maxY].
    const std::array<double, 4>& effectiveExtent() const { return effectiveExtent_; }
    // The effective extent's width and height, at least 1e-12 each.
    double width() const { return width_; }
    double height() const { return height_; }
    // Logical pixels per display unit.
    double scale() const { return scale_; }
    // The screen position of the effective extent's left and top edges.
    double left() const { return left_; }
    double top() const { return top_; }
    // The pan the transform was built with.
    QPointF pan() const { return pan_; }
    bool useWebMercator() const { return useWebMercator_; }
    const std::optional<CoordinateConverter>& sourceCoordinateConverter() const { return converter_; }

private:
    std::array<double, 4> effectiveExtent_{};
    double width_ = 0.0;
    double height_ = 0.0;
    double scale_ = 0.0;
    double left_ = 0.0;
    double top_ = 0.0;
    QPointF pan_;
    bool useWebMercator_ = false;
    std::optional<CoordinateConverter> converter_;
};

// The view grown by 40 logical pixels on every side, in display coordinates: what a paint
// of a view of `size` has to cover.
MapRect visibleProjectedRect(const DataMapTransform& transform, QSizeF size);

} // namespace formloom
