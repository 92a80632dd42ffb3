#pragma once
// The rectangles of the labels placed so far in one pass, bucketed in a grid of cells over
// the view so that a new label is tested only against the labels near it.
//
// Rectangles beyond the view fall into the edge cells, so the grid answers exactly as a
// scan of every rectangle would, wherever the rectangles lie.
#include "map_view/label_blocked_cells.h"
#include "map_view/map_rect.h"

#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formloom {

// Whether two label rectangles collide: each one's right edge lies beyond the other's left
// edge and each one's bottom edge beyond the other's top edge. Rectangles that only touch
// do not collide; a NaN side never collides.
inline bool labelRectsCollide(const MapRect& a, const MapRect& b)
{
    return a.right > b.left && b.right > a.left && a.bottom > b.top && b.bottom > a.top;
}

class LabelCollisionGrid {
public:
    // Side of a cell in logical pixels: about the height of a few labels.
    static constexpr double kCellSide = 32.0;
    // The most cells along either side; a larger view gets larger cells.
    static constexpr int kMostCellsPerSide = 256;

    // An empty grid over a view of 1 by 1.
    LabelCollisionGrid() { reset(QSizeF(1.0, 1.0)); }

    // Forgets every rectangle and covers a view of `view` logical pixels.
    void reset(QSizeF view);
    // Whether `rect` collides with a rectangle added so far.
    bool collides(const MapRect& rect) const;
    // Adds `rect` (one with a NaN side collides with nothing and is not kept).
    void add(const MapRect& rect);
    // The number of rectangles added and kept.
    std::size_t size() const { return rects_.size(); }
    // The rectangles added and kept, in the order they were added.
    const std::vector<MapRect>& rects() const { return rects_; }

    // Whether every box whose half-width and half-height are both at least `halfSide` and
    // whose centre lies within `reach` of `p` (in either direction) collides for certain. A
    // quick test on a raster of blocked cells: false means only that it cannot tell.
    bool surelyCollidesAround(QPointF p, double reach, double halfSide);
    // Marks the raster of blocked cells for boxes of half-side `halfSide`, unless it serves
    // them already.
    void markBlockedCells(double halfSide);
    // surelyCollidesAround as the cells are marked now, without marking them again: false
    // also when they are not marked for boxes that small. Safe beside other readers.
    bool surelyCollidesAsMarked(QPointF p, double reach, double halfSide) const;

private:
    struct CellRange {
        int firstColumn, lastColumn, firstRow, lastRow;
    };
    CellRange cellsOf(const MapRect& rect) const;

    int columns_ = 1;
    int rows_ = 1;
    // Cells per logical pixel across and down.
    double columnsPerPixel_ = 1.0 / kCellSide;
    double rowsPerPixel_ = 1.0 / kCellSide;
    // Each cell's rectangles as a chain through `entries_`, newest first: flat arrays, so a
    // copy of the grid (a snapshot for other threads) costs a few block copies.
    static constexpr std::uint32_t kNoEntry = 0xffffffffu;
    struct Entry {
        MapRect rect;
        std::uint32_t next;
    };
    std::vector<std::uint32_t> firstInCell_;
    std::vector<Entry> entries_;
    std::vector<MapRect> rects_;
    // The cells where no box of a given half-side can be centred.
    LabelBlockedCells blocked_;
};

} // namespace formloom
