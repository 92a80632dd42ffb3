#pragma once
// The padded bounds of a geometry: the box round its positions grown by 15 % of its size
// on every side, so that thin and point shapes still have an area to find them by.
#include "map_view/map_rect.h"
#include "models/map_geometry.h"

#include <optional>

namespace formloom {

// The padded bounds in the geometry's own units; a zero width or height counts as 1e-4
// (a point gets a box of 3e-5 by 3e-5). Nothing for a geometry without positions; a NaN
// coordinate makes the bounds NaN.
std::optional<MapRect> geometryBounds(const MapGeometry& geometry);

} // namespace formloom
