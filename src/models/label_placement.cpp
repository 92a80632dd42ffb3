/*
 * Picks a label anchor for a geometry according to its type and writes the placement as JSON.
 * placeLabel sends point types to the first position, line types to the midpoint by length of
 * their longest part, and polygon types to the centroid of the largest first ring among the
 * polygons; any other type gets nothing. The line and polygon helpers skip parts that are too
 * short or whose length or area is NaN, and return nothing when no part qualifies.
 */
#include "models/label_placement.h"

#include <cmath>
#include <numbers>

namespace formloom {

namespace {

using Type = MapGeometry::Type;

std::optional<LabelPlacement> pointPlacement(const MapGeometry& geometry, double offsetPixels)
{
    if (geometry.partCount() == 0 || geometry.positionCount() == 0)
        return std::nullopt;
    const std::span<const double> xy = geometry.coordinates();
    // Only the first coordinate pair is read, so a multipoint is placed at its first point.
    return LabelPlacement{LabelPlacement::Mode::PointBeside, xy[0], xy[1], 0.0, offsetPixels};
}

double segmentLength(const double* p)
{
    const double dx = p[2] - p[0];
    const double dy = p[3] - p[1];
    return std::sqrt(dx * dx + dy * dy);
}

double lineLength(std::span<const double> line)
{
    double total = 0.0;
    // Coordinates are flat x, y pairs; each step reads one segment between neighbouring positions,
    // so 6 values give two segments.
    for (std::size_t i = 0; i + 3 < line.size(); i += 2)
        total += segmentLength(&line[i]);
    return total;
}

std::optional<LabelPlacement> linePlacement(const MapGeometry& geometry)
{
    std::span<const double> best;
    double bestLength = 0.0;
    bool found = false;
    for (std::size_t k = 0; k < geometry.partCount(); ++k) {
        const std::span<const double> line = geometry.part(k);
        // Fewer than four values means fewer than two positions, so there is no segment.
        if (line.size() < 4)
            continue;
        const double length = lineLength(line);
        if (std::isnan(length))
            continue;
        if (!found || length > bestLength) {
            best = line;
            bestLength = length;
            found = true;
        }
    }
    // A zero longest length, such as every position being the same, leaves no midpoint to reach.
    if (!found || !(bestLength > 0.0))
        return std::nullopt;

    const double half = bestLength / 2.0;
    double covered = 0.0;
    for (std::size_t i = 0; i + 3 < best.size(); i += 2) {
        const double length = segmentLength(&best[i]);
        // A zero-length segment is skipped because it would divide by zero below and has no
        // direction.
        if (length == 0.0)
            continue;
        if (covered + length >= half) {
            // This is the fraction along the segment: with half = 5, covered = 3 and length 4, t =
            // 0.5, the segment's middle.
            double t = (half - covered) / length;
            // The clamp keeps the anchor on the segment even if rounding pushes t just outside [0,
            // 1].
            t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
            const double x0 = best[i], y0 = best[i + 1], x1 = best[i + 2], y1 = best[i + 3];
            // With y negated, a segment whose y grows gets a negative angle: from (0,0) to (1,1)
            // the result is -pi/4.
            double angle = std::atan2(-(y1 - y0), x1 - x0);
            // An angle beyond a quarter turn is turned by pi to land in [-pi/2, pi/2]: a leftward
            // segment, where atan2 gives pi, becomes 0.
            if (angle > std::numbers::pi / 2)
                angle -= std::numbers::pi;
            else if (angle < -std::numbers::pi / 2)
                angle += std::numbers::pi;
            // A level line gives -0.0 from the negated y difference; it is written as 0.0.
            angle += 0.0;
            return LabelPlacement{LabelPlacement::Mode::AlongLine, x0 + t * (x1 - x0), y0 + t * (y1 - y0), angle, 0.0};
        }
        covered += length;
    }
    return std::nullopt;
}

// Twice the signed area, the last position paired with the first.
double doubledArea(std::span<const double> ring)
{
    // Pairs wrap with (i + 1) % n, so a ring need not repeat its first position; if it does, the
    // closing pair adds zero. The unit square (0,0),(1,0),(1,1),(0,1) gives 2.
    const std::size_t n = ring.size() / 2;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        sum += ring[2 * i] * ring[2 * j + 1] - ring[2 * j] * ring[2 * i + 1];
    }
    return sum;
}

std::optional<LabelPlacement> polygonPlacement(const MapGeometry& geometry)
{
    std::span<const double> best;
    double bestArea = 0.0;
    bool found = false;
    for (std::size_t p = 0; p < geometry.polygonCount(); ++p) {
        // A polygon with no parts is skipped; only its first part is measured, so holes never
        // lower its area.
        if (geometry.polygonPartBegin(p) == geometry.polygonPartEnd(p))
            continue;
        const std::span<const double> ring = geometry.part(geometry.polygonPartBegin(p));
        // Fewer than six values means fewer than three positions, which enclose no area.
        if (ring.size() < 6)
            continue;
        const double area = doubledArea(ring);
        if (std::isnan(area))
            continue;
        // Areas are compared by absolute value, so the winding direction of a ring does not
        // matter.
        if (!found || std::fabs(area) > std::fabs(bestArea)) {
            best = ring;
            bestArea = area;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;

    const std::size_t n = best.size() / 2;
    double cx = 0.0;
    double cy = 0.0;
    // A near-zero area, such as positions on one line, would make the division below explode, so
    // the plain mean of the positions is used instead.
    if (std::fabs(bestArea) < 1e-12) {
        for (std::size_t i = 0; i < n; ++i) {
            cx += best[2 * i];
            cy += best[2 * i + 1];
        }
        cx /= static_cast<double>(n);
        cy /= static_cast<double>(n);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const double xi = best[2 * i], yi = best[2 * i + 1], xj = best[2 * j], yj = best[2 * j + 1];
            const double cross = xi * yj - xj * yi;
            cx += (xi + xj) * cross;
            cy += (yi + yj) * cross;
        }
        // The sums are divided by three times the doubled signed area, so their sign cancels and
        // either winding gives the same point: for the unit square cx = 3 / 6 = 0.5.
        cx /= 3.0 * bestArea;
        cy /= 3.0 * bestArea;
    }
    return LabelPlacement{LabelPlacement::Mode::PolygonCenter, cx, cy, 0.0, 0.0};
}

} // namespace

std::string_view LabelPlacement::modeName(Mode mode)
{
    switch (mode) {
    case Mode::PointBeside:
        return "pointBeside";
    case Mode::AlongLine:
        return "alongLine";
    case Mode::PolygonCenter:
        return "polygonCenter";
    }
    // Reached only for a value outside the three named modes, which gets an empty name.
    return {};
}

void LabelPlacement::toJson(JsonWriter& out) const
{
    out.beginObject();
    out.key("mode").stringUtf8(modeName(mode));
    out.key("anchor").beginArray().number(x).number(y).endArray();
    out.key("angleRadians").number(angleRadians);
    out.key("offsetPixels").number(offsetPixels);
    out.endObject();
}

std::optional<LabelPlacement> placeLabel(const MapGeometry& geometry, double pointOffsetPixels)
{
    switch (geometry.type()) {
    case Type::Point:
    case Type::MultiPoint:
        return pointPlacement(geometry, pointOffsetPixels);
    case Type::LineString:
    case Type::MultiLineString:
        return linePlacement(geometry);
    case Type::Polygon:
    case Type::MultiPolygon:
        return polygonPlacement(geometry);
    case Type::Other:
        break;
    }
    return std::nullopt;
}

} // namespace formloom
