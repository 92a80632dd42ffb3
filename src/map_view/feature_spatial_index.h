#pragma once
// A 32 × 32 grid over a layer's features, for finding quickly the features whose rectangles
// come near a rectangle of the map (what a paint shows, what a tap touches).
//
// The grid spans the union of the entry rectangles. An entry is listed in every cell it
// touches when those are at most 96; a larger one goes to an oversize list that every query
// tests in turn. Features are named by their index in the layer's feature list.
#include "map_view/map_rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace formloom {

class FeatureSpatialIndex {
public:
    static constexpr int kGridSize = 32;
    static constexpr int kMaxCellsPerEntry = 96;

    // An index without entries: extent (0, 0, 1, 1), cells of 1 by 1.
    FeatureSpatialIndex();
    // Grids the features by their rectangles in index units, `rects[i]` that of feature i, in
    // feature order. A feature without a rectangle, or whose rectangle has a NaN or infinite
    // side (it cannot be placed), is left out. Throws std::length_error past 2^32 features.
    explicit FeatureSpatialIndex(std::span<const std::optional<MapRect>> rects);

    // Replaces `out` with the features whose rectangles meet or touch `rect`, each once: cell
    // by cell (rows of the grid outer, columns inner, each cell in insertion order), then the
    // oversize entries. This order follows the grid, not the layer; code that draws puts
    // the result into feature order (sortIntoFeatureOrder).
    void query(const MapRect& rect, std::vector<std::uint32_t>& out) const;
    // The same as a new list.
    std::vector<std::uint32_t> query(const MapRect& rect) const;
    // The features query() gives, in feature order (as sortIntoFeatureOrder puts them) for a
    // layer of `featureCount` features. A rectangle that holds the whole extent of a layer
    // whose every feature is placed gets them all without a scan of the grid.
    void queryInFeatureOrder(const MapRect& rect, std::size_t featureCount, std::vector<std::uint32_t>& out) const;

    // The union of the entry rectangles, at least 1e-12 wide and high; (0, 0, 1, 1) without entries.
    const MapRect& extent() const { return extent_; }
    double cellWidth() const { return cellWidth_; }
    double cellHeight() const { return cellHeight_; }
    // The number of entries placed.
    std::size_t entryCount() const { return entryCount_; }
    // The features listed in the cell `row` × 32 + `column`, in insertion order.
    std::vector<std::uint32_t> cellFeatures(int cellKey) const;
    // The features of the oversize list, in insertion order.
    std::vector<std::uint32_t> oversizeFeatures() const;

    // The row of a y and the column of an x, clamped into the grid; NaN gives 0.
    int rowOf(double y) const { return cellOf((y - extent_.top) / cellHeight_); }
    int columnOf(double x) const { return cellOf((x - extent_.left) / cellWidth_); }

private:
    // The entries listed in the cells of `row` from `firstColumn` to `lastColumn`.
    std::size_t listedInRow(int row, int firstColumn, int lastColumn) const;
    // Writes the features of `row`'s cells that a query of `rect` (from `firstRow` and
    // `firstColumn` down and across, to `lastColumn`) produces there to `out`, which has room
    // for listedInRow; returns how many.
    std::size_t scanRow(const MapRect& rect, int row, int firstRow, int firstColumn, int lastColumn,
                        std::uint32_t* out) const;

    // One feature placed in the grid.
    struct Entry {
        MapRect rect;
        std::uint32_t feature = 0;
        // The cells the entry covers.
        std::uint8_t row = 0;
        std::uint8_t column = 0;
        std::uint8_t lastRow = 0;
        std::uint8_t lastColumn = 0;
    };

    static bool isOversize(const Entry& entry)
    {
        return (entry.lastColumn - entry.column + 1) * (entry.lastRow - entry.row + 1) > kMaxCellsPerEntry;
    }

    static int cellOf(double position)
    {
        if (!(position >= 1.0))
            return 0;
        return position >= kGridSize - 1 ? kGridSize - 1 : static_cast<int>(position);
    }

    MapRect extent_{0.0, 0.0, 1.0, 1.0};
    double cellWidth_ = 1.0;
    double cellHeight_ = 1.0;
    std::size_t entryCount_ = 0;
    // Cell k holds the entries cellEntries_[cellStarts_[k]] up to cellStarts_[k + 1].
    std::array<std::size_t, kGridSize * kGridSize + 1> cellStarts_{};
    std::vector<Entry> cellEntries_;
    std::vector<Entry> oversize_;
};

} // namespace formloom
