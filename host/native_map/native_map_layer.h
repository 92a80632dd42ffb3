#pragma once
// One decoded map layer of the host's renderer: its style as the stream gave it, its
// features with their points and figures in flat arrays, and its grid index.
#include "native_map/native_map_extent.h"
#include "native_map/native_map_feature.h"
#include "native_map/native_map_grid.h"

#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

class NativeMapLayer {
public:
    // Whether the layer is drawn (the stream's flag was non-zero).
    bool visible() const { return visible_; }
    // The layer's geometry code as read; drawing goes by each feature's own code.
    std::uint32_t geometryCode() const { return geometryCode_; }
    // Colours as ARGB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
    std::uint32_t strokeColor() const { return strokeColor_; }
    std::uint32_t fillColor() const { return fillColor_; }
    // Stroke width and point size in texture pixels.
    float strokeWidth() const { return strokeWidth_; }
    float pointSize() const { return pointSize_; }

    // Features in stream order; a feature's position here is the index the grid returns.
    const std::vector<NativeMapFeature>& features() const { return features_; }
    // Every point of every feature, in stream order.
    const std::vector<NativeMapPoint>& points() const { return points_; }
    // Every figure of every line and polygon feature, in stream order.
    const std::vector<NativeMapFigure>& figures() const { return figures_; }

    // All points of a feature of this layer: the dots of a dot feature, else its figures' points.
    std::span<const NativeMapPoint> pointsOf(const NativeMapFeature& feature) const
    {
        return std::span(points_).subspan(feature.firstPoint, feature.pointCount);
    }
    // The figures of a feature of this layer (none for dots).
    std::span<const NativeMapFigure> figuresOf(const NativeMapFeature& feature) const
    {
        return std::span(figures_).subspan(feature.firstFigure, feature.figureCount);
    }
    // The points of a figure of this layer, in drawing order.
    std::span<const NativeMapPoint> pointsOf(const NativeMapFigure& figure) const
    {
        return std::span(points_).subspan(figure.firstPoint, figure.pointCount);
    }

    // Fills the grid from the features' boxes for the extent of the load; replaces an earlier grid.
    void buildGrid(const NativeMapExtent& extent);
    // Fills `out` with the candidate feature indices for a rectangle in relative
    // coordinates, ascending and each once; every index when no grid was built.
    void queryGrid(const NativeMapBox& rect, NativeMapCandidates& out) const;

private:
    friend class NativeMapStreamReader;

    bool visible_ = false;
    std::uint32_t geometryCode_ = 0;
    std::uint32_t strokeColor_ = 0;
    std::uint32_t fillColor_ = 0;
    float strokeWidth_ = 0.0F;
    float pointSize_ = 0.0F;
    std::vector<NativeMapFeature> features_;
    std::vector<NativeMapPoint> points_;
    std::vector<NativeMapFigure> figures_;
    NativeMapGrid grid_;
};

} // namespace formloom
