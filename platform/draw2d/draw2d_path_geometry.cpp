/*
 * Figures share one point array, each keeping its offset and count into it; an empty point list
 * adds no figure.
 */
#include "platform/draw2d/draw2d_path_geometry.h"

namespace formloom::platform {

void Draw2DPathGeometry::addFigure(std::span<const QPointF> points, bool closed)
{
    if (points.empty())
        return;
    figures_.push_back({static_cast<std::uint32_t>(points_.size()), static_cast<std::uint32_t>(points.size()), closed});
    points_.insert(points_.end(), points.begin(), points.end());
}

} // namespace formloom::platform
