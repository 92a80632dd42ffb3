#pragma once
// Where the label of one map feature goes: an anchor in the layer's coordinates, how the
// text sits at it, its angle and its pixel offset.
#include "core/json_writer.h"
#include "models/map_geometry.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace formloom {

struct LabelPlacement {
    enum class Mode : std::uint8_t { PointBeside, AlongLine, PolygonCenter };

    Mode mode = Mode::PointBeside;
    double x = 0.0;
    double y = 0.0;
    double angleRadians = 0.0;
    double offsetPixels = 0.0;

    // "pointBeside", "alongLine" or "polygonCenter".
    static std::string_view modeName(Mode mode);

    // Writes {"mode", "anchor": [x, y], "angleRadians", "offsetPixels"}.
    void toJson(JsonWriter& out) const;
};

// The placement for a geometry: beside the first point of a point type (offset by
// `pointOffsetPixels`), at half the length of the longest line of a line type with the
// segment's angle folded into [-pi/2, pi/2], or at the area centroid of the largest outer
// ring of a polygon type (the mean of its positions when the area is about zero). Lines or
// rings whose length or area is not a number are never chosen. Nothing when the geometry
// has no usable position, line or ring.
std::optional<LabelPlacement> placeLabel(const MapGeometry& geometry, double pointOffsetPixels);

} // namespace formloom
