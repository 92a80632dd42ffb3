#pragma once
// Every position of a geometry, x then y, whatever its type.
#include "models/map_geometry.h"

#include <span>
#include <vector>

namespace formloom {

// The geometry's valid positions in order. A geometry of a type the typed form does not
// know keeps its content as read; its positions are then found by walking its
// "coordinates" depth first into `scratch` (lists whose first two entries are numbers are
// positions, other lists are walked), and the result views `scratch`.
std::span<const double> geometryPositions(const MapGeometry& geometry, std::vector<double>& scratch);

} // namespace formloom
