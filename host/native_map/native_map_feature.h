#pragma once
// The plain records a decoded map layer is made of. A layer keeps them in flat arrays
// (points, figures, features) that refer to each other by index, so a load allocates a
// few large blocks instead of one object per feature.
#include <cstdint>

namespace formloom {

// One vertex, relative to the stream's minimum corner, in double precision: at the largest
// zooms a 32-bit float of a large extent would miss its pixel by far.
struct NativeMapPoint {
    double x = 0.0;
    double y = 0.0;
};

// An axis-aligned box, minimum then maximum corner, in relative coordinates.
struct NativeMapBox {
    float minX = 0.0F;
    float minY = 0.0F;
    float maxX = 0.0F;
    float maxY = 0.0F;
};

// One part of a line or polygon feature that has at least one point: a run of the
// layer's points, drawn open for lines and closed and filled for polygons.
struct NativeMapFigure {
    std::uint32_t firstPoint = 0;
    std::uint32_t pointCount = 0;
};

// Geometry codes of the stream; every code other than dots and polygons draws as lines.
inline constexpr std::uint32_t kNativeMapDotsCode = 1;
inline constexpr std::uint32_t kNativeMapPolygonCode = 3;

struct NativeMapFeature {
    std::uint32_t id = 0; // compared with the selected feature id
    std::uint32_t geometryCode = 0;
    NativeMapBox box;
    // The feature's figures (none for dots), a run of the layer's figures.
    std::uint32_t firstFigure = 0;
    std::uint32_t figureCount = 0;
    // Every point of every part in stream order, a run of the layer's points; for dots
    // these are the dots themselves.
    std::uint32_t firstPoint = 0;
    std::uint32_t pointCount = 0;
};

} // namespace formloom
