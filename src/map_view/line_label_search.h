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

// A stretch of a line that a label's text may take, as the search weighs it.
struct LineLabelCandidate {
    double score;
    // The text's turn, and the distance of its middle along its part.
    double angleRadians;
    double distance;
    // The part's points (indices into the line's points, the end one past the last) and length.
    std::uint32_t partBegin, partEnd;
    double partLength;
    // The rectangle tested against the labels placed.
    MapRect tested;
};

class LineLabelSearch {
public:
    // The least stretch of line a text of width 0 needs with a halo margin of `halo`: a line
    // shorter than this holds no label of any text.
    static double leastStretch(double halo) { return 2.0 * halo + 8.0; }
    // The half-side of the square that the quick test of a text box `textHeight` high with
    // a halo margin of `halo` looks for room for (see LabelCollisionGrid::markBlockedCells).
    static double quickTestHalfSide(double textHeight, double halo);

    // The place for a text of `text` size with a halo margin of `halo` on the parts of a
    // line in screen points (`partEnds` holds the index just past each part; parts of fewer
    // than two points hold no label), free of the rectangles in `placed`; nothing when no
    // stretch serves.
    std::optional<LineLabelPlace> find(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds,
                                       QSizeF text, double halo, LabelCollisionGrid& placed);
    // Every stretch that find() weighs and finds free of the rectangles in `placed` (its
    // blocked cells as they are marked), into `free`, best first; of equal scores the one
    // find() meets first comes first. So the first of them that is still free once more
    // labels are placed is where find() would put the text then. Only reads `placed`.
    void freeStretches(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds, QSizeF text,
                       double halo, const LabelCollisionGrid& placed, std::vector<LineLabelCandidate>& free);
    // Where the text goes on the stretch `chosen` of the line, or nothing when the stretch
    // gives it no direction.
    static std::optional<LineLabelPlace> placeOn(std::span<const QPointF> points, const LineLabelCandidate& chosen,
                                                 QSizeF text, double halo);

private:
    template <typename Take>
    void weigh(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds, QSizeF text, double halo,
               const LabelCollisionGrid& placed, Take&& take);

    // The cumulative lengths of the part being searched.
    std::vector<double> lengths_;
};

// The point at distance `s` along `part` found by walking its segments in order, segments
// not longer than 0.001 skipped without adding their length; the first point at or before
// the start, the last at or beyond `length` (and when no segment reaches `s`).
QPointF pointAlongByWalking(std::span<const QPointF> part, double length, double s);

} // namespace formloom
