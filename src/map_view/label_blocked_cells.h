#pragma once
// A fine raster over the view that marks where no label box can be centred any more: a cell
// is blocked when every point of it lies deeper than a margin inside the reach of one
// reserved rectangle, so that a box of at least that half-side centred anywhere in the cell
// overlaps that rectangle. It answers "every such box near this point collides" with a few
// word reads, where the exact test would first have to work out where the box goes.
//
// Every answer is on the safe side: a cell is only marked with a hair to spare, so rounding
// can never make a blocked cell hold a box that does not collide.
#include "map_view/map_rect.h"

#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace formloom {

class LabelBlockedCells {
public:
    // Side of a cell in logical pixels, and the most cells along either side of the view (a
    // larger view gets larger cells).
    static constexpr double kCellSide = 4.0;
    static constexpr int kMostCellsPerSide = 1024;

    // Covers a view of `view` logical pixels with nothing blocked and no margin chosen.
    void reset(QSizeF view);
    // The half-side the cells are marked for; NaN before one is chosen.
    double margin() const { return margin_; }
    // Marks the cells again for boxes of half-side at least `margin`, from `rects`.
    void rebuild(double margin, std::span<const MapRect> rects);
    // Marks the cells blocked by one more reserved rectangle (none before a margin is chosen).
    void add(const MapRect& rect);
    // Whether every point within `reach` of `p` in either direction lies in a blocked cell:
    // then a box of half-side at least margin() centred there collides with a reserved rectangle.
    bool blockedAround(QPointF p, double reach) const;

private:
    void markRow(int row, int firstColumn, int lastColumn);

    int columns_ = 0;
    int rows_ = 0;
    int wordsPerRow_ = 0;
    double cellSide_ = kCellSide;
    // Rounding room: far below a cell, far above the rounding of view coordinates.
    double slack_ = 0.0;
    double margin_ = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::uint64_t> bits_;
};

} // namespace formloom
