/*
 * Turns a decimated geometry into screen points under one transform. It records that transform's
 * scale, screen offsets and extent corner. placementUnder later compares these with the current
 * transform to move the stored points without rebuilding them.
 */
#include "map_view/prepared_geometry.h"

namespace formloom {

namespace {

using Type = MapGeometry::Type;

QPointF screenPoint(std::span<const double> display, std::size_t position, const DataMapTransform& transform)
{
    return transform.projectedPoint(display[2 * position], display[2 * position + 1]);
}

} // namespace

ScreenPlacement PreparedGeometry::placementUnder(const DataMapTransform& transform) const
{
    const double currentScale = transform.scale();
    const double currentMinX = transform.effectiveExtent()[0];
    const double currentMaxY = transform.effectiveExtent()[3];
    // An exact match returns the exact identity, so an unchanged view draws the stored points
    // untouched.
    if (currentScale == scale && transform.left() == left && transform.top() == top && currentMinX == minX &&
        currentMaxY == maxY)
        return ScreenPlacement{};
    // A stored point p stands for the display point (minX + (p.x − left) / scale, maxY −
    // (p.y − top) / scale); the current transform puts that at p × r plus this shift.
    const double r = currentScale / scale;
    // Worked example: take left = 10 with the extent and screen offset unchanged and the scale
    // doubled. Then r = 2 and dx = 10 − 20 = −10, so a stored x of 30 maps to 50, matching 10 + 2
    // × (30 − 10).
    return ScreenPlacement{r, transform.left() - left * r + (minX - currentMinX) * currentScale,
                           transform.top() - top * r + (currentMaxY - maxY) * currentScale};
}

void buildPreparedGeometry(const GeometryAtZoom& geometry, std::span<const double> display,
                           const DataMapTransform& transform, PreparedGeometry& out)
{
    out.points.clear();
    out.contourEnds.clear();
    // The view is recorded before any early return, so even a geometry of type Other carries the
    // view it was made under.
    out.scale = transform.scale();
    out.left = transform.left();
    out.top = transform.top();
    out.minX = transform.effectiveExtent()[0];
    out.maxY = transform.effectiveExtent()[3];
    const Type type = geometry.type();
    out.isPath = type != Type::Point && type != Type::MultiPoint;
    out.closedContours = type == Type::Polygon || type == Type::MultiPolygon;
    if (type == Type::Other)
        return;
    for (std::size_t p = 0; p < geometry.partCount(); ++p) {
        const DecimatedPart part = geometry.part(p);
        // An empty part adds neither points nor a contour end.
        if (part.empty())
            continue;
        for (std::size_t j = 0; j < part.size(); ++j)
            out.points.push_back(screenPoint(display, part[j], transform));
        // Contour ends are running point counts, as contour() expects. Point types record none,
        // and their points are read as one flat list.
        if (out.isPath)
            out.contourEnds.push_back(static_cast<std::uint32_t>(out.points.size()));
    }
}

} // namespace formloom
