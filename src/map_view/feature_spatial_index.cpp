/*
 * Builds a grid over a layer's feature rectangles and answers rectangle queries against it. The
 * constructor sizes the grid to the union of the placeable rectangles and lays the entries out
 * cell after cell in one flat array, with cellStarts_ as the offsets; oversize entries go to their
 * own list. query() sizes its output from what the covered cells list, scans them row by row, and
 * keeps each entry only once.
 */
#include "map_view/feature_spatial_index.h"

#include "core/parallel_for.h"
#include "map_view/feature_draw_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace formloom {

namespace {

// Floor for the extent's width and height, so a layer whose rectangles all share one x or y still
// gets nonzero cell sizes for rowOf and columnOf to divide by.
constexpr double kMinimumExtentSpan = 1e-12;
constexpr std::size_t kCellCount = FeatureSpatialIndex::kGridSize * FeatureSpatialIndex::kGridSize;

bool isFinite(const MapRect& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

} // namespace

FeatureSpatialIndex::FeatureSpatialIndex() = default;

FeatureSpatialIndex::FeatureSpatialIndex(std::span<const std::optional<MapRect>> rects)
{
    if (rects.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many features for one spatial index");
    std::size_t placeable = 0;
    MapRect united{};
    for (const std::optional<MapRect>& rect : rects) {
        if (!rect || !isFinite(*rect))
            continue;
        if (placeable++ == 0) {
            united = *rect;
        } else {
            united.left = std::min(united.left, rect->left);
            united.top = std::min(united.top, rect->top);
            united.right = std::max(united.right, rect->right);
            united.bottom = std::max(united.bottom, rect->bottom);
        }
    }
    // With nothing placeable the index keeps its default extent and empty cells, so every query
    // returns an empty list.
    if (placeable == 0)
        return;
    entryCount_ = placeable;
    // extent_ and the cell sizes must be set before placed() runs, since rowOf and columnOf read
    // them. Example: a union spanning x 0 to 64 gives cells 2 wide, and a rectangle from x 5 to 9
    // covers columns 2 to 4.
    extent_ = MapRect{united.left, united.top, united.left + std::max(united.right - united.left, kMinimumExtentSpan),
                      united.top + std::max(united.bottom - united.top, kMinimumExtentSpan)};
    cellWidth_ = (extent_.right - extent_.left) / kGridSize;
    cellHeight_ = (extent_.bottom - extent_.top) / kGridSize;

    // Each cell holds copies of its entries side by side, so a query reads a cell straight
    // through. Two passes: count what each cell lists, then fill the cells in feature order,
    // which keeps each cell in insertion order.
    auto placed = [&](std::size_t i) -> std::optional<Entry> {
        if (!rects[i] || !isFinite(*rects[i]))
            return std::nullopt;
        const MapRect& rect = *rects[i];
        return Entry{rect,
                     static_cast<std::uint32_t>(i),
                     static_cast<std::uint8_t>(rowOf(rect.top)),
                     static_cast<std::uint8_t>(columnOf(rect.left)),
                     static_cast<std::uint8_t>(rowOf(rect.bottom)),
                     static_cast<std::uint8_t>(columnOf(rect.right))};
    };
    std::array<std::size_t, kCellCount> counts{};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const std::optional<Entry> entry = placed(i);
        if (!entry)
            continue;
        // Example: with cells 1 wide and high, a rectangle over columns 2 to 5 and rows 0 to 29
        // covers 4 × 30 = 120 cells, more than 96, so it is stored once in oversize_.
        if (isOversize(*entry)) {
            oversize_.push_back(*entry);
            continue;
        }
        for (int r = entry->row; r <= entry->lastRow; ++r) {
            for (int c = entry->column; c <= entry->lastColumn; ++c)
                ++counts[static_cast<std::size_t>(r * kGridSize + c)];
        }
    }
    // Prefix sums turn the counts into start offsets, and cellStarts_[1024] holds the total, so
    // cell k always ends at cellStarts_[k + 1], the last cell included.
    std::size_t total = 0;
    for (std::size_t k = 0; k < kCellCount; ++k) {
        cellStarts_[k] = total;
        total += counts[k];
    }
    cellStarts_[kCellCount] = total;
    cellEntries_.resize(total);
    // This pass skips exactly the features the counting pass skipped, so filled[k] reaches
    // counts[k] and each cell ends exactly full.
    std::array<std::size_t, kCellCount> filled{};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const std::optional<Entry> entry = placed(i);
        if (!entry || isOversize(*entry))
            continue;
        for (int r = entry->row; r <= entry->lastRow; ++r) {
            for (int c = entry->column; c <= entry->lastColumn; ++c) {
                const auto k = static_cast<std::size_t>(r * kGridSize + c);
                cellEntries_[cellStarts_[k] + filled[k]++] = *entry;
            }
        }
    }
}

std::size_t FeatureSpatialIndex::listedInRow(int row, int firstColumn, int lastColumn) const
{
    // A row's cells are adjacent in the offsets, so one subtraction counts the whole column span.
    // For the last cell of row 31 it reads the total in cellStarts_[1024].
    return cellStarts_[static_cast<std::size_t>(row * kGridSize + lastColumn + 1)] -
           cellStarts_[static_cast<std::size_t>(row * kGridSize + firstColumn)];
}

std::size_t FeatureSpatialIndex::scanRow(const MapRect& rect, int row, int firstRow, int firstColumn, int lastColumn,
                                         std::uint32_t* out) const
{
    // Every entry of the row's cells is written and counted in only when produced: whether
    // it is is hard to guess from one entry to the next.
    std::size_t produced = 0;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const auto k = static_cast<std::size_t>(row * kGridSize + c);
        for (std::size_t at = cellStarts_[k]; at < cellStarts_[k + 1]; ++at) {
            const Entry& entry = cellEntries_[at];
            // An entry listed in several cells of the query is produced in the first of
            // them that the scan visits, where its own first row and column meet the query's.
            const bool first =
                (std::max<int>(entry.row, firstRow) == row) & (std::max<int>(entry.column, firstColumn) == c);
            // The write happens for every entry, but the slot is kept only when the entry is
            // produced, so a rejected entry is overwritten by the next one. That is why out needs
            // room for every listed entry. Example: an entry over rows 3 to 5 and columns 2 to 4,
            // queried from row 4 and column 3, is produced only in cell (4, 3).
            out[produced] = entry.feature;
            produced += first & rectsIntersectOrTouch(entry.rect, rect);
        }
    }
    return produced;
}

void FeatureSpatialIndex::query(const MapRect& rect, std::vector<std::uint32_t>& out) const
{
    out.clear();
    if (!rectsIntersectOrTouch(extent_, rect))
        return;
    const int r0 = rowOf(rect.top), r1 = rowOf(rect.bottom);
    const int c0 = columnOf(rect.left), c1 = columnOf(rect.right);
    std::size_t listed = 0;
    for (int r = r0; r <= r1; ++r)
        listed += listedInRow(r, c0, c1);
    // listed counts repeats and misses too, so it bounds what the scans write; out is cut back to
    // produced afterwards.
    out.resize(listed);
    std::size_t produced = 0;
    // A query over much of a large layer (a whole view of it) scans its rows on several
    // cores, each at the place of its listed entries, then moved up in row order.
    constexpr std::size_t kEntriesPerThread = 32768;
    // Example: 100000 listed entries allow 100000 / 32768 = 3 threads, capped by the cores. Below
    // 65536 entries, or for a single row, the scan stays on this thread.
    const std::size_t threads = std::min(processorCount(), listed / kEntriesPerThread);
    if (threads >= 2 && r1 > r0) {
        const auto rows = static_cast<std::size_t>(r1 - r0 + 1);
        std::vector<std::size_t> starts(rows + 1, 0);
        for (std::size_t i = 0; i < rows; ++i)
            starts[i + 1] = starts[i] + listedInRow(r0 + static_cast<int>(i), c0, c1);
        std::vector<std::size_t> counts(rows);
        parallelFor(
            rows,
            [&](std::size_t i) {
                counts[i] = scanRow(rect, r0 + static_cast<int>(i), r0, c0, c1, out.data() + starts[i]);
            },
            threads);
        // A row produces no more than it lists, so its results move down to the front of out in
        // row order. This gives the same order as the serial scan.
        for (std::size_t i = 0; i < rows; ++i) {
            std::copy_n(out.data() + starts[i], counts[i], out.data() + produced);
            produced += counts[i];
        }
    } else {
        for (int r = r0; r <= r1; ++r)
            produced += scanRow(rect, r, r0, c0, c1, out.data() + produced);
    }
    out.resize(produced);
    // Oversize entries follow the grid results in insertion order and are tested against the
    // rectangle on every query.
    for (const Entry& entry : oversize_) {
        if (rectsIntersectOrTouch(entry.rect, rect))
            out.push_back(entry.feature);
    }
}

void FeatureSpatialIndex::queryInFeatureOrder(const MapRect& rect, std::size_t featureCount,
                                              std::vector<std::uint32_t>& out) const
{
    // Every entry lies within the extent, so one that the rectangle holds meets them all.
    const bool holdsAll = rect.left <= extent_.left && rect.top <= extent_.top && rect.right >= extent_.right &&
                          rect.bottom >= extent_.bottom;
    // entryCount_ equal to featureCount means every feature was placed, so 0 to featureCount − 1
    // is the whole answer, already in order. An empty index goes on to query().
    if (holdsAll && entryCount_ == featureCount && entryCount_ > 0) {
        out.resize(featureCount);
        std::iota(out.begin(), out.end(), 0u);
        return;
    }
    query(rect, out);
    sortIntoFeatureOrder(out, featureCount);
}

std::vector<std::uint32_t> FeatureSpatialIndex::query(const MapRect& rect) const
{
    std::vector<std::uint32_t> out;
    query(rect, out);
    return out;
}

std::vector<std::uint32_t> FeatureSpatialIndex::cellFeatures(int cellKey) const
{
    std::vector<std::uint32_t> out;
    // A key outside 0 to 1023 gives an empty list.
    if (cellKey < 0 || static_cast<std::size_t>(cellKey) >= kCellCount)
        return out;
    const auto k = static_cast<std::size_t>(cellKey);
    for (std::size_t at = cellStarts_[k]; at < cellStarts_[k + 1]; ++at)
        out.push_back(cellEntries_[at].feature);
    return out;
}

std::vector<std::uint32_t> FeatureSpatialIndex::oversizeFeatures() const
{
    std::vector<std::uint32_t> out;
    for (const Entry& entry : oversize_)
        out.push_back(entry.feature);
    return out;
}

} // namespace formloom
