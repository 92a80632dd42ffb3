#include "map_view/geometry_bounds.h"

#include "map_view/geometry_positions.h"

#include <vector>

namespace formloom {

namespace {

// The share of the size added on each side, and the size that stands in for zero.
constexpr double kPadding = 0.15;
constexpr double kZeroSize = 1e-4;

} // namespace

std::optional<MapRect> geometryBounds(const MapGeometry& geometry)
{
    std::vector<double> scratch;
    const std::span<const double> xy = geometryPositions(geometry, scratch);
    if (xy.empty())
        return std::nullopt;
    MapRect box{xy[0], xy[1], xy[0], xy[1]};
    for (std::size_t i = 2; i < xy.size(); i += 2)
        growToInclude(box, xy[i], xy[i + 1]);
    double w = box.right - box.left;
    double h = box.bottom - box.top;
    if (w == 0.0)
        w = kZeroSize;
    if (h == 0.0)
        h = kZeroSize;
    return MapRect{box.left - kPadding * w, box.top - kPadding * h, box.right + kPadding * w,
                   box.bottom + kPadding * h};
}

} // namespace formloom
