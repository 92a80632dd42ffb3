/*
 * Builds and queries one layer's 32 by 32 grid of feature boxes. build stores it row-compressed: a
 * counting pass fills cellStarts_, a prefix sum turns the counts into offsets, and a second pass
 * writes indices into cellEntries_; boxes over many cells go to largeFeatures_, boxes with an
 * empty range to unlisted_. query walks the cells a rectangle touches, marks hits in the caller's
 * bitset, then reads that bitset back as ascending indices and leaves it cleared.
 */
#include "native_map/native_map_grid.h"

#include "native_map/native_map_extent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace formloom {

namespace {

// The cell of a coordinate, clamped in double precision before any integer conversion so
// that NaN, infinities and far-away values give a border cell instead of undefined
// behaviour.
int cellIndex(float value, double cellSize, int lastCell)
{
    // Example: value 250 with cell size 100 gives cell 2; +infinity reaches the lastCell test
    // below.
    const double cell = std::floor(static_cast<double>(value) / cellSize);
    // Negative cells and NaN both land here, because NaN compares false.
    if (!(cell > 0.0))
        return 0;
    if (cell >= static_cast<double>(lastCell))
        return lastCell;
    return static_cast<int>(cell);
}

bool isFinite(const NativeMapBox& box)
{
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY);
}

double cellSizeOf(double extentSize, int cells)
{
    // Example: a width of 3200 over 32 columns gives 100 units per cell; a size below 1e-12, or
    // NaN, takes 1e-12.
    return (extentSize >= kNativeMapMinimumExtentSize ? extentSize : kNativeMapMinimumExtentSize) / cells;
}

} // namespace

NativeMapGrid::CellRange NativeMapGrid::cellRange(const NativeMapBox& box) const
{
    // Columns and rows clamp on their own, so a box wholly outside the extent still maps to border
    // cells.
    return {cellIndex(box.minX, cellWidth_, kColumns - 1), cellIndex(box.maxX, cellWidth_, kColumns - 1),
            cellIndex(box.minY, cellHeight_, kRows - 1), cellIndex(box.maxY, cellHeight_, kRows - 1)};
}

void NativeMapGrid::build(std::span<const NativeMapFeature> features, double extentWidth, double extentHeight)
{
    cellWidth_ = cellSizeOf(extentWidth, kColumns);
    cellHeight_ = cellSizeOf(extentHeight, kRows);
    // query sizes its bitset from this count, so it holds until the next build.
    featureCount_ = static_cast<std::uint32_t>(features.size());
    largeFeatures_.clear();
    unlisted_.clear();
    // One slot more than the cells, so that cell i ends where cell i+1 starts.
    cellStarts_.assign(kCellCount + 1, 0);

    // First pass: count each cell's entries (in the slot after the cell, for the prefix sum).
    for (std::uint32_t index = 0; index < featureCount_; ++index) {
        const NativeMapBox& box = features[index].box;
        // A non-finite box gets the inverted range {1, 0, 1, 0}, which is empty, as is a box whose
        // minimum lies past its maximum.
        const CellRange range = isFinite(box) ? cellRange(box) : CellRange{1, 0, 1, 0};
        if (range.isEmpty()) {
            unlisted_.push_back(index);
            continue;
        }
        // Example: a box over 5 by 4 cells touches 20 > 16 cells and costs one entry instead of
        // 20; its bounds fit in uint8_t because they stop at 31.
        if (range.cellCount() > kLargeFeatureCells) {
            largeFeatures_.push_back({index, static_cast<std::uint8_t>(range.c0), static_cast<std::uint8_t>(range.c1),
                                      static_cast<std::uint8_t>(range.r0), static_cast<std::uint8_t>(range.r1)});
            continue;
        }
        for (int r = range.r0; r <= range.r1; ++r)
            for (int c = range.c0; c <= range.c1; ++c)
                ++cellStarts_[static_cast<std::size_t>(r * kColumns + c) + 1];
    }
    // Counts sit one slot ahead, so afterwards cellStarts_[i] is cell i's first entry and
    // cellStarts_[kCellCount] the total.
    for (int cell = 0; cell < kCellCount; ++cell)
        cellStarts_[cell + 1] += cellStarts_[cell];
    cellEntries_.resize(cellStarts_[kCellCount]);

    // Second pass, by ascending index, so every cell's list comes out ascending.
    std::vector<std::size_t> next(cellStarts_.begin(), cellStarts_.end() - 1);
    // Both skip lists are ascending, so one cursor each, moved along with the index, finds the
    // features the first pass left out of the cells.
    auto large = largeFeatures_.cbegin();
    auto unlisted = unlisted_.cbegin();
    for (std::uint32_t index = 0; index < featureCount_; ++index) {
        if (unlisted != unlisted_.cend() && *unlisted == index) {
            ++unlisted;
            continue;
        }
        if (large != largeFeatures_.cend() && large->index == index) {
            ++large;
            continue;
        }
        // The same range as in the first pass, so each cell's writes fill exactly the slots it
        // counted.
        const CellRange range = cellRange(features[index].box);
        for (int r = range.r0; r <= range.r1; ++r)
            for (int c = range.c0; c <= range.c1; ++c)
                cellEntries_[next[static_cast<std::size_t>(r * kColumns + c)]++] = index;
    }
}

void NativeMapGrid::queryAll(std::size_t featureCount, NativeMapCandidates& out) const
{
    out.indices_.clear();
    auto unlisted = unlisted_.cbegin();
    // Before build, unlisted_ is empty and every index below featureCount comes out.
    for (std::size_t index = 0; index < featureCount; ++index) {
        if (unlisted != unlisted_.cend() && *unlisted == index) {
            ++unlisted;
            continue;
        }
        out.indices_.push_back(static_cast<std::uint32_t>(index));
    }
}

void NativeMapGrid::query(const NativeMapBox& rect, std::size_t featureCount, NativeMapCandidates& out) const
{
    if (!isBuilt()) {
        queryAll(featureCount, out);
        return;
    }
    // The rectangle clamps like a feature box, so one past the extent still reads the border
    // cells.
    const CellRange range = cellRange(rect);
    out.indices_.clear();
    if (range.isEmpty())
        return;
    // A rectangle over all 1024 cells needs no marking: every feature in a cell or in
    // largeFeatures_ is a candidate.
    if (range.cellCount() == kCellCount) {
        // Every listed feature touches some cell of the whole grid.
        queryAll(featureCount_, out);
        return;
    }

    // Whole 64-bit words: 130 features need 3. seen_ only grows, so a smaller layer reuses it.
    const std::size_t words = (static_cast<std::size_t>(featureCount_) + 63) / 64;
    if (out.seen_.size() < words)
        out.seen_.resize(words, 0);
    std::uint64_t* seen = out.seen_.data();
    // The span of marked words, so that the read-back scans and clears only those.
    std::size_t lowWord = std::numeric_limits<std::size_t>::max();
    std::size_t highWord = 0;

    for (int r = range.r0; r <= range.r1; ++r) {
        for (int c = range.c0; c <= range.c1; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r * kColumns + c);
            const std::size_t begin = cellStarts_[cell];
            const std::size_t end = cellStarts_[cell + 1];
            if (begin == end)
                continue;
            for (std::size_t at = begin; at < end; ++at) {
                const std::uint32_t index = cellEntries_[at];
                // Index 70 sets bit 6 of word 1.
                seen[index >> 6] |= std::uint64_t{1} << (index & 63);
            }
            // Each cell list is ascending, so its ends bound the words it touched.
            lowWord = std::min<std::size_t>(lowWord, cellEntries_[begin] >> 6);
            highWord = std::max<std::size_t>(highWord, cellEntries_[end - 1] >> 6);
        }
    }
    for (const LargeFeature& feature : largeFeatures_) {
        // Only large features whose stored cell rectangle overlaps the query's are marked.
        if (feature.c0 > range.c1 || feature.c1 < range.c0 || feature.r0 > range.r1 || feature.r1 < range.r0)
            continue;
        seen[feature.index >> 6] |= std::uint64_t{1} << (feature.index & 63);
        lowWord = std::min<std::size_t>(lowWord, feature.index >> 6);
        highWord = std::max<std::size_t>(highWord, feature.index >> 6);
    }

    // Read the marks back in ascending order, clearing them for the next query.
    for (std::size_t word = lowWord; word <= highWord && word < words; ++word) {
        std::uint64_t bits = seen[word];
        // Clearing while reading leaves seen_ all zero; with nothing marked, lowWord exceeds
        // highWord and no word is read.
        seen[word] = 0;
        while (bits != 0) {
            // Word 2 with bits 0b1010 gives 129, then, once bits &= bits - 1 drops that bit, 131.
            out.indices_.push_back(
                static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            bits &= bits - 1;
        }
    }
}

} // namespace formloom
