/*
 * Maps a zoom to a vertex budget and works out, per part, which vertices to keep. thinned()
 * derives a stride and a kept count from the part's length and budget alone. part() chooses by
 * geometry type whether a part is thinned and whether its ring is closed again.
 */
#include "map_view/geometry_at_zoom.h"

#include <algorithm>

namespace formloom {

int zoomBand(double zoom)
{
    if (zoom < 1.5)
        return 0;
    if (zoom < 4.0)
        return 1;
    if (zoom < 10.0)
        return 2;
    return kWholeGeometryBand;
}

std::size_t vertexBudget(int band)
{
    switch (band) {
    case 0:
        return 48;
    case 1:
        return 120;
    case 2:
        return 320;
    default:
        return GeometryAtZoom::kEveryVertex;
    }
}

DecimatedPart DecimatedPart::thinned(std::size_t begin, std::size_t count, std::size_t maxPoints, bool closeRing)
{
    // A part within budget, an empty one included, is kept whole, so the arithmetic below only
    // sees count ≥ 1 and maxPoints < count.
    if (maxPoints >= count)
        return whole(begin, count);
    maxPoints = std::max<std::size_t>(maxPoints, 1);
    // Example: 11 positions at a budget of 4 give stride 3 and taken 4 (0, 3, 6, 9). Since 9 is
    // not the last index, 10 is appended, and a ring then adds 0 again.
    const std::size_t stride = (count + maxPoints - 1) / maxPoints;
    const std::size_t taken = (count + stride - 1) / stride;
    const bool appendLast = (taken - 1) * stride != count - 1;
    // The last kept vertex is the part's last, which is the first only for a part of one.
    const bool appendFirst = closeRing && count > 1;
    return DecimatedPart(begin, count, stride, taken, appendLast, appendFirst);
}

DecimatedPart GeometryAtZoom::part(std::size_t index) const
{
    const std::size_t begin = geometry_->partBegin(index);
    const std::size_t count = geometry_->partEnd(index) - begin;
    switch (geometry_->type()) {
    case MapGeometry::Type::MultiPoint:
    case MapGeometry::Type::LineString:
    case MapGeometry::Type::MultiLineString:
        return DecimatedPart::thinned(begin, count, maxPoints_, false);
    case MapGeometry::Type::Polygon:
    case MapGeometry::Type::MultiPolygon:
        return DecimatedPart::thinned(begin, count, maxPoints_, true);
    case MapGeometry::Type::Point:
    case MapGeometry::Type::Other:
        break;
    }
    return DecimatedPart::whole(begin, count);
}

} // namespace formloom
