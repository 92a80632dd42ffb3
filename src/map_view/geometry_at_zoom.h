#pragma once
// A feature's geometry with no more vertices than a zoom needs: each part thinned to a
// budget by keeping every k-th vertex (no shape-aware simplification), its last vertex
// always kept and polygon rings closed again.
//
// The thinned geometry is a view, not a copy: a kept vertex is named by its index among the
// geometry's positions, and which vertices a part keeps follows from the part's length and
// the budget alone, so a view costs nothing to make, however often it is asked for.
#include "models/map_geometry.h"

#include <cstddef>
#include <limits>

namespace formloom {

// Zoom bands: 0 below zoom 1.5, 1 below 4, 2 below 10, 3 from 10 on (a NaN zoom falls in 3).
int zoomBand(double zoom);
// The band that keeps every vertex.
inline constexpr int kWholeGeometryBand = 3;
// The vertices a part keeps at most in a band: 48, 120 and 320; every one in band 3.
std::size_t vertexBudget(int band);

// The vertices one part keeps, as indexes into its geometry's positions.
class DecimatedPart {
public:
    // The whole part of `count` positions starting at position `begin`.
    static DecimatedPart whole(std::size_t begin, std::size_t count)
    {
        return DecimatedPart(begin, count, 1, count, false, false);
    }
    // Every k-th of the `count` positions from `begin`, then the last one when it was not
    // taken, then the first again when `closeRing` (unless the last kept is the first).
    static DecimatedPart thinned(std::size_t begin, std::size_t count, std::size_t maxPoints, bool closeRing);

    // The number of vertices kept.
    std::size_t size() const { return taken_ + (appendLast_ ? 1 : 0) + (appendFirst_ ? 1 : 0); }
    bool empty() const { return size() == 0; }
    // The position index of the j-th vertex kept (j < size()).
    std::size_t operator[](std::size_t j) const
    {
        if (j < taken_)
            return begin_ + j * stride_;
        if (j == taken_ && appendLast_)
            return begin_ + count_ - 1;
        return begin_;
    }
    // Whether the part is kept whole, in its own order.
    bool isWhole() const { return stride_ == 1 && !appendLast_ && !appendFirst_; }

private:
    DecimatedPart(std::size_t begin, std::size_t count, std::size_t stride, std::size_t taken, bool appendLast,
                  bool appendFirst)
        : begin_(begin), count_(count), stride_(stride), taken_(taken), appendLast_(appendLast),
          appendFirst_(appendFirst)
    {}

    std::size_t begin_;
    std::size_t count_;
    std::size_t stride_;
    std::size_t taken_;
    bool appendLast_;
    bool appendFirst_;
};

// A geometry thinned to a budget per part. Points and geometry of a type outside the six
// are never thinned; a multi-point is thinned as one part, lines part by part, polygon
// rings part by part with each ring closed again.
class GeometryAtZoom {
public:
    static constexpr std::size_t kEveryVertex = std::numeric_limits<std::size_t>::max();

    GeometryAtZoom(const MapGeometry& geometry, std::size_t maxPoints) : geometry_(&geometry), maxPoints_(maxPoints) {}

    const MapGeometry& geometry() const { return *geometry_; }
    MapGeometry::Type type() const { return geometry_->type(); }
    std::size_t partCount() const { return geometry_->partCount(); }
    // The vertices part `index` keeps.
    DecimatedPart part(std::size_t index) const;

private:
    const MapGeometry* geometry_;
    std::size_t maxPoints_;
};

// The geometry thinned to `maxPoints` vertices per part.
inline GeometryAtZoom simplifyGeometryForDisplay(const MapGeometry& geometry, std::size_t maxPoints)
{
    return GeometryAtZoom(geometry, maxPoints);
}

// The geometry as the zoom's band shows it.
inline GeometryAtZoom geometryForZoom(const MapGeometry& geometry, double zoom)
{
    return GeometryAtZoom(geometry, vertexBudget(zoomBand(zoom)));
}

} // namespace formloom
