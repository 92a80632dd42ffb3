#pragma once
// The 32 by 32 grid index of one layer: which features may touch a rectangle.
#include "native_map/native_map_feature.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

// The reusable output of a grid query. Keep one per renderer and pass it to every query,
// so that a frame allocates nothing once the buffers have grown to the largest layer.
class NativeMapCandidates {
public:
    // The candidate feature indices of the last query, ascending and each once.
    const std::vector<std::uint32_t>& indices() const { return indices_; }

private:
    friend class NativeMapGrid;
    std::vector<std::uint32_t> indices_;
    // One bit per feature index, used to drop duplicates; all zero between queries.
    std::vector<std::uint64_t> seen_;
};

class NativeMapGrid {
public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 32;
    static constexpr int kCellCount = kColumns * kRows;
    // A feature whose box touches more cells than this is kept in a list of its own
    // rather than in every cell, so features spanning the extent cost one entry each.
    static constexpr int kLargeFeatureCells = 16;

    // Lists each feature whose box is finite in every cell that its box touches, for an
    // extent running from (0, 0) to (extentWidth, extentHeight); replaces what was there.
    void build(std::span<const NativeMapFeature> features, double extentWidth, double extentHeight);

    // True once build has run, also for a layer without features.
    bool isBuilt() const { return !cellStarts_.empty(); }

    // Fills `out` with the indices of the features listed in the cells that `rect` touches
    // (cells outside the grid clamp to its border, NaN to the first row or column),
    // ascending and without duplicates. When nothing was built, every index below
    // `featureCount` is a candidate.
    void query(const NativeMapBox& rect, std::size_t featureCount, NativeMapCandidates& out) const;

private:
    struct CellRange {
        int c0;
        int c1;
        int r0;
        int r1;
        bool isEmpty() const { return c0 > c1 || r0 > r1; }
        int cellCount() const { return isEmpty() ? 0 : (c1 - c0 + 1) * (r1 - r0 + 1); }
    };
    struct LargeFeature {
        std::uint32_t index;
        std::uint8_t c0;
        std::uint8_t c1;
        std::uint8_t r0;
        std::uint8_t r1;
    };

    CellRange cellRange(const NativeMapBox& box) const;
    void queryAll(std::size_t featureCount, NativeMapCandidates& out) const;

    double cellWidth_ = 1.0;
    double cellHeight_ = 1.0;
    std::uint32_t featureCount_ = 0;
    // kCellCount + 1 offsets into cellEntries_; cell (c, r) is entries [starts[r*32+c], starts[r*32+c+1]).
    std::vector<std::size_t> cellStarts_;
    std::vector<std::uint32_t> cellEntries_;
    std::vector<LargeFeature> largeFeatures_; // ascending by index
    std::vector<std::uint32_t> unlisted_;     // features in no cell (a non-finite or inverted box), ascending
};

} // namespace formloom
