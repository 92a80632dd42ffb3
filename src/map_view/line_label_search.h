#pragma once
// Where the one label of a line feature goes: the best stretch of its screen geometry, over
// all of its parts, that is long and straight enough for the text, near the middle of its
// part and free of the labels placed so far. The text runs along the stretch, never upside
// down, lifted above the line (up the screen).
#include "map_view/label_collision_grid.h"
#include "map_view/map_rect.h"

#include <QPointF>
#include <QSizeF>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace formloom {

// The distance between two screen points (as a square root: hypot's care for overflow is
// not needed for screen distances, and it is several times slower).
inline double screenDistance(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// A line label's place: its text box centred on `centre`, turned by `angleRadians`
// (clockwise on the screen, within [-pi/2, pi/2]), and the rectangle it reserves.
struct LineLabelPlace {
    QPointF centre;
    double angleRadians = 0.0;
    MapRect reserved;
};

class LineLabelSearch {
public:
    // The least stretch of line a text of width 0 needs with a halo margin of `halo`: a line
    // shorter than this holds no label of any text.
    static double leastStretch(double halo) { return 2.0 * halo + 8.0; }

    // The place for a text of `text` size with a halo margin of `halo` on the parts of a
    // line in screen points (`partEnds` holds the index just past each part; parts of fewer
    // than two points hold no label), free of the rectangles in `placed`; nothing when no
    // stretch serves.
    std::optional<LineLabelPlace> find(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds,
                                       QSizeF text, double halo, LabelCollisionGrid& placed);

private:
    struct Best {
        double angle;
        double distance;
        std::size_t begin, end;
        double length;
    };

    // The cumulative lengths of the part being searched.
    std::vector<double> lengths_;
};

// The point at distance `s` along `part` found by walking its segments in order, segments
// not longer than 0.001 skipped without adding their length; the first point at or before
// the start, the last at or beyond `length` (and when no segment reaches `s`).
QPointF pointAlongByWalking(std::span<const QPointF> part, double length, double s);

} // namespace formloom
