#pragma once
// The screen form of one geometry under one view: a path of contours for lines and
// polygons, or the screen points of point symbols.
//
// A prepared geometry remembers the view it was made for, so that it can be drawn under a
// nearby view that reuses it: placementUnder() gives the mapping from its stored points to
// where the current transform puts them (the identity when the views are the same).
#include "map_view/data_map_transform.h"
#include "map_view/geometry_at_zoom.h"

#include <QPointF>

#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

// A uniform scale and a shift on the screen: p ↦ p × scale + (dx, dy).
struct ScreenPlacement {
    double scale = 1.0;
    double dx = 0.0;
    double dy = 0.0;

    bool isIdentity() const { return scale == 1.0 && dx == 0.0 && dy == 0.0; }
    QPointF map(QPointF p) const { return QPointF(p.x() * scale + dx, p.y() * scale + dy); }
};

struct PreparedGeometry {
    // Lines and polygons (and any type but the point types) are paths; their contours may
    // be empty. Point types hold their symbols' points.
    bool isPath = false;
    // Polygon rings are closed contours.
    bool closedContours = false;
    // The path's points contour after contour, or the points of the symbols.
    std::vector<QPointF> points;
    // For a path, the index into `points` just past each contour.
    std::vector<std::uint32_t> contourEnds;

    // The view the points were made for: scale, screen position of the effective
    // extent's left and top edges, and that extent's minX and maxY.
    double scale = 1.0;
    double left = 0.0;
    double top = 0.0;
    double minX = 0.0;
    double maxY = 0.0;

    // The points of contour `index`.
    std::span<const QPointF> contour(std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : contourEnds[index - 1];
        return std::span<const QPointF>(points).subspan(begin, contourEnds[index] - begin);
    }

    // Where the stored points go under `transform`: the exact identity when it is the view
    // they were made for, else the scale and shift from that view to this one.
    ScreenPlacement placementUnder(const DataMapTransform& transform) const;
};

// Replaces `out` with the screen form of `geometry` under `transform`. `display` holds the
// display coordinates of the geometry's positions (x then y, one pair per position).
void buildPreparedGeometry(const GeometryAtZoom& geometry, std::span<const double> display,
                           const DataMapTransform& transform, PreparedGeometry& out);

} // namespace formloom
