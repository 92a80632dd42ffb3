#pragma once
// The dashes of a dashed line on the screen, cut to what a view can show.
//
// Dashes follow each contour from its start, the pattern's first length drawn, then the
// next left open, and so on; a dash that runs through a vertex bends with the line. Only
// the stretches of line inside a clip rectangle are walked: the pattern's phase is carried
// across the rest by distance alone, so the dashes inside lie exactly where walking the
// whole contour would put them, while a line far longer than the view costs no more than
// its visible part.
#include <QPointF>
#include <QRectF>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

// The dash pattern of a line style, lengths on and off in logical pixels: "solid" none,
// "dotted" 1.5 on 4 off, "dashDot" 10, 4, 2, 4, any other text 10 on 6 off.
std::span<const double> dashPatternFor(QStringView lineStyle);

// Dashes as polylines, one after another.
struct DashPieces {
    std::vector<QPointF> points;
    // The index into `points` just past each dash.
    std::vector<std::uint32_t> ends;

    void clear()
    {
        points.clear();
        ends.clear();
    }
    std::size_t size() const { return ends.size(); }
    std::span<const QPointF> piece(std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : ends[index - 1];
        return std::span<const QPointF>(points).subspan(begin, ends[index] - begin);
    }
};

// Appends to `out` the parts inside `clip` of the dashes of `contour` (closed back to its
// first point when `closed`) under `pattern` (its lengths all positive). A dash cut by the
// clip rectangle ends on its edge; give a clip rectangle that reaches beyond the view by the
// stroke's width, so the cut ends and their caps stay out of sight.
void appendDashes(std::span<const QPointF> contour, bool closed, std::span<const double> pattern, const QRectF& clip,
                  DashPieces& out);

} // namespace formloom
