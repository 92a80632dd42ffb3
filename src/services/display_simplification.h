#pragma once
// Display simplification of line and polygon geometry read from a map package: the
// Douglas-Peucker algorithm with a tolerance chosen from the layer's coordinate-system
// text and extent, then re-closing of polygon rings. Points are never simplified.
#include "models/map_geometry.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace formloom {

// The tolerance in layer units: 2.0 for a projected text in metres or naming UTM; else,
// for an extent of four numbers spanning (0, 360] units, 1/450000 of its larger side but
// at least 5e-6; else 1e-5.
double viewerTolerance(const std::optional<QString>& crsWkt, std::span<const double> extent);

// Douglas-Peucker without recursion over x, y pairs: appends the kept positions, in order,
// to `out`. Two positions or fewer, or a tolerance not above 0, keep everything. Of equally
// distant positions the first is kept. The work per line is bounded: once it reaches 64
// scans of the whole line (a shape that splits one position at a time), the spans not yet
// examined are kept whole, so the result only ever holds more positions than the plain
// algorithm, never fewer.
void viewerDouglasPeucker(std::span<const double> xy, double tolerance, std::vector<double>& out);

// Positions (x, y pairs) whose room is not cleared as it grows: each is written before it is
// read, and clearing the room of millions of them first would only cost time.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using PositionBuffer = std::vector<double, UnclearedAllocator<double>>;

// Appends to `out` the positions of one line (x, y pairs) that the simplification keeps,
// in order, and closes them as a ring when `ring`: a ring of at least 3 positions whose last
// differs from its first gets its first again at the end.
void appendSimplifiedPart(std::span<const double> part, double tolerance, bool ring, PositionBuffer& out);
// The same written at `out`, which has room for the part's positions and one more, returning
// the end of what it wrote.
double* writeSimplifiedPart(std::span<const double> part, double tolerance, bool ring, double* out);

// The geometry to display of the plain typed geometry that MapGeometry::fromFlat would make
// of the arrays: the same as simplifyGeometryForViewer of that geometry, made without it.
// Throws std::invalid_argument as fromFlat does.
MapGeometry simplifyFlatForViewer(MapGeometry::Type type, std::span<const double> xy,
                                  std::span<const std::uint32_t> partEnds, std::span<const std::uint32_t> polygonEnds,
                                  double tolerance);

// The geometry to display: lines simplified, polygon rings simplified and closed (also in
// kept odd content, whose invalid entries follow the same rules); points and other types
// come back as they are.
MapGeometry simplifyGeometryForViewer(MapGeometry geometry, double tolerance);

// The same with the tolerance taken from the layer's text and extent (viewerTolerance).
// Callers simplifying a whole layer compute the tolerance once and use the other form.
MapGeometry simplifyGeometryForViewer(MapGeometry geometry, const std::optional<QString>& crsWkt,
                                      std::span<const double> extent);

} // namespace formloom
