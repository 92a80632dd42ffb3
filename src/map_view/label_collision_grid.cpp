#include "map_view/label_collision_grid.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

bool hasNaNSide(const MapRect& r)
{
    return std::isnan(r.left) || std::isnan(r.top) || std::isnan(r.right) || std::isnan(r.bottom);
}

// How many cells of about kCellSide cover `side` pixels, at least 1 (also for a side that
// is not a positive number).
int cellsAlong(double side)
{
    if (!(side > 0.0))
        return 1;
    const double cells = std::ceil(side / LabelCollisionGrid::kCellSide);
    return static_cast<int>(std::clamp(cells, 1.0, double(LabelCollisionGrid::kMostCellsPerSide)));
}

// The cell of a coordinate given in cells: any mapping that never decreases as the
// coordinate grows puts two overlapping rectangles into cell ranges that overlap. Clamped
// as a double first: coordinates far outside the view (or infinite) land in the edge cells
// without an out-of-range conversion.
inline int cellIndex(double cells, int count)
{
    if (!(cells > 0.0))
        return 0;
    return cells < double(count - 1) ? static_cast<int>(cells) : count - 1;
}

} // namespace

void LabelCollisionGrid::reset(QSizeF view)
{
    columns_ = cellsAlong(view.width());
    rows_ = cellsAlong(view.height());
    const double cellWidth =
        view.width() > 0.0 && std::isfinite(view.width()) ? std::max(view.width() / columns_, 1.0) : kCellSide;
    const double cellHeight =
        view.height() > 0.0 && std::isfinite(view.height()) ? std::max(view.height() / rows_, 1.0) : kCellSide;
    columnsPerPixel_ = 1.0 / cellWidth;
    rowsPerPixel_ = 1.0 / cellHeight;
    firstInCell_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), kNoEntry);
    entries_.clear();
    rects_.clear();
    blocked_.reset(view);
}

LabelCollisionGrid::CellRange LabelCollisionGrid::cellsOf(const MapRect& r) const
{
    // An inverted rectangle (right before left) can still collide with one that spans it, so
    // its cells run from its smaller edge to its larger.
    return CellRange{cellIndex(std::min(r.left, r.right) * columnsPerPixel_, columns_),
                     cellIndex(std::max(r.left, r.right) * columnsPerPixel_, columns_),
                     cellIndex(std::min(r.top, r.bottom) * rowsPerPixel_, rows_),
                     cellIndex(std::max(r.top, r.bottom) * rowsPerPixel_, rows_)};
}

bool LabelCollisionGrid::collides(const MapRect& rect) const
{
    if (rects_.empty() || hasNaNSide(rect))
        return false;
    const CellRange range = cellsOf(rect);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            for (std::uint32_t e = firstInCell_[static_cast<std::size_t>(row) * columns_ + column]; e != kNoEntry;
                 e = entries_[e].next) {
                if (labelRectsCollide(rect, entries_[e].rect))
                    return true;
            }
        }
    }
    return false;
}

void LabelCollisionGrid::add(const MapRect& rect)
{
    if (hasNaNSide(rect))
        return;
    const CellRange range = cellsOf(rect);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            std::uint32_t& first = firstInCell_[static_cast<std::size_t>(row) * columns_ + column];
            entries_.push_back(Entry{rect, first});
            first = static_cast<std::uint32_t>(entries_.size() - 1);
        }
    }
    rects_.push_back(rect);
    blocked_.add(rect);
}

bool LabelCollisionGrid::surelyCollidesAround(QPointF p, double reach, double halfSide)
{
    markBlockedCells(halfSide);
    return surelyCollidesAsMarked(p, reach, halfSide);
}

void LabelCollisionGrid::markBlockedCells(double halfSide)
{
    // The cells are marked for one half-side at a time; a smaller one needs them marked
    // again (rarely: the boxes of one layer's labels share their height).
    if (halfSide > 0.0 && !rects_.empty() && !(blocked_.margin() <= halfSide))
        blocked_.rebuild(halfSide, rects_);
}

bool LabelCollisionGrid::surelyCollidesAsMarked(QPointF p, double reach, double halfSide) const
{
    if (!(halfSide > 0.0) || rects_.empty() || !(blocked_.margin() <= halfSide))
        return false;
    return blocked_.blockedAround(p, reach);
}

} // namespace formloom
