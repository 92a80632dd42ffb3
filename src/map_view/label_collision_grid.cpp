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

} // namespace

void LabelCollisionGrid::reset(QSizeF view)
{
    columns_ = cellsAlong(view.width());
    rows_ = cellsAlong(view.height());
    cellWidth_ = view.width() > 0.0 && std::isfinite(view.width()) ? std::max(view.width() / columns_, 1.0) : kCellSide;
    cellHeight_ =
        view.height() > 0.0 && std::isfinite(view.height()) ? std::max(view.height() / rows_, 1.0) : kCellSide;
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    for (std::vector<MapRect>& cell : cells_)
        cell.clear();
    count_ = 0;
}

int LabelCollisionGrid::cellIndex(double coordinate, double cellSide, int cells)
{
    // Clamped as a double first: coordinates far outside the view (or infinite) land in the
    // edge cells without an out-of-range conversion.
    return static_cast<int>(std::clamp(std::floor(coordinate / cellSide), 0.0, double(cells - 1)));
}

LabelCollisionGrid::CellRange LabelCollisionGrid::cellsOf(const MapRect& r) const
{
    // An inverted rectangle (right before left) can still collide with one that spans it, so
    // its cells run from its smaller edge to its larger.
    return CellRange{cellIndex(std::min(r.left, r.right), cellWidth_, columns_),
                     cellIndex(std::max(r.left, r.right), cellWidth_, columns_),
                     cellIndex(std::min(r.top, r.bottom), cellHeight_, rows_),
                     cellIndex(std::max(r.top, r.bottom), cellHeight_, rows_)};
}

bool LabelCollisionGrid::collides(const MapRect& rect) const
{
    if (count_ == 0 || hasNaNSide(rect))
        return false;
    const CellRange range = cellsOf(rect);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            for (const MapRect& placed : cells_[static_cast<std::size_t>(row) * columns_ + column]) {
                if (labelRectsCollide(rect, placed))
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
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            cells_[static_cast<std::size_t>(row) * columns_ + column].push_back(rect);
    }
    ++count_;
}

} // namespace formloom
