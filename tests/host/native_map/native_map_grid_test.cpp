#include "host/native_map/lcn1_fixtures.h"
#include "native_map/native_map_grid.h"
#include "native_map/native_map_stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace formloom;
using namespace formloom::test;

namespace {

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// The plain form of the index: a list per cell holding every feature that touches it,
// and a query that concatenates the lists, sorts and drops duplicates.
class ReferenceGrid {
public:
    ReferenceGrid(const std::vector<NativeMapFeature>& features, double width, double height)
        : cellWidth_(width / 32), cellHeight_(height / 32), cells_(1024)
    {
        for (std::uint32_t i = 0; i < features.size(); ++i) {
            const NativeMapBox& b = features[i].box;
            if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY))
                continue;
            for (int r = cell(b.minY, cellHeight_); r <= cell(b.maxY, cellHeight_); ++r)
                for (int c = cell(b.minX, cellWidth_); c <= cell(b.maxX, cellWidth_); ++c)
                    cells_[r * 32 + c].push_back(i);
        }
    }

    std::vector<std::uint32_t> query(const NativeMapBox& rect) const
    {
        std::vector<std::uint32_t> out;
        for (int r = cell(rect.minY, cellHeight_); r <= cell(rect.maxY, cellHeight_); ++r)
            for (int c = cell(rect.minX, cellWidth_); c <= cell(rect.maxX, cellWidth_); ++c)
                out.insert(out.end(), cells_[r * 32 + c].begin(), cells_[r * 32 + c].end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

private:
    static int cell(float value, double size)
    {
        const double f = std::floor(value / size);
        return std::isnan(f) || f < 0 ? 0 : f > 31 ? 31 : static_cast<int>(f);
    }

    double cellWidth_;
    double cellHeight_;
    std::vector<std::vector<std::uint32_t>> cells_;
};

NativeMapFeature featureWithBox(float minX, float minY, float maxX, float maxY)
{
    NativeMapFeature feature;
    feature.box = {minX, minY, maxX, maxY};
    return feature;
}

// Boxes of every kind on an extent of 320 by 640 (cells of 10 by 20): small, spanning
// several cells, spanning everything, outside, degenerate and non-finite.
std::vector<NativeMapFeature> randomFeatures(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> position(-40.0F, 700.0F);
    std::uniform_real_distribution<float> unit(0.0F, 1.0F);
    std::vector<NativeMapFeature> features;
    for (int i = 0; i < count; ++i) {
        const float x = position(random);
        const float y = position(random);
        const float roll = unit(random);
        float w = unit(random) * 15.0F; // most touch one to four cells
        float h = unit(random) * 30.0F;
        if (roll < 0.15F) {
            w *= 20; // dozens of cells
            h *= 20;
        } else if (roll < 0.2F) {
            features.push_back(featureWithBox(-1, -1, 1000, 1000));
            continue;
        } else if (roll < 0.23F) {
            features.push_back(featureWithBox(x, y, roll < 0.22F ? kInfF : x, roll < 0.215F ? y : -kInfF));
            continue;
        } else if (roll < 0.25F) {
            w = 0;
            h = 0;
        }
        features.push_back(featureWithBox(x, y, x + w, y + h));
    }
    return features;
}

} // namespace

TEST(NativeMapGrid, QueriesMatchTheOneListPerCellIndex)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> position(-100.0F, 800.0F);
    std::uniform_real_distribution<float> size(0.0F, 400.0F);
    NativeMapGrid grid;
    NativeMapCandidates candidates;
    for (const int count : {0, 1, 7, 64, 65, 500, 3000}) {
        const std::vector<NativeMapFeature> features = randomFeatures(random, count);
        grid.build(features, 320, 640);
        const ReferenceGrid reference(features, 320, 640);
        std::vector<NativeMapBox> rects = {
            {0, 0, 320, 640}, // the whole extent
            {-1e30F, -1e30F, 1e30F, 1e30F},
            {-500, -500, -400, -400}, // left of and below the extent
            {5000, 5000, 6000, 6000}, // beyond it
            {kNaNF, kNaNF, kNaNF, kNaNF},
            {-kInfF, 100, kInfF, 120}, // one row
            {100, 300, 50, 400},       // inverted: no cell
            {12, 25, 12, 25},          // one cell
        };
        for (int i = 0; i < 200; ++i) {
            const float x = position(random);
            const float y = position(random);
            rects.push_back({x, y, x + size(random), y + size(random)});
        }
        for (const NativeMapBox& rect : rects) {
            grid.query(rect, features.size(), candidates);
            ASSERT_EQ(candidates.indices(), reference.query(rect))
                << count << " features, rect " << rect.minX << ' ' << rect.minY << ' ' << rect.maxX << ' ' << rect.maxY;
        }
    }
}

TEST(NativeMapGrid, RebuildingReplacesTheEarlierContents)
{
    NativeMapGrid grid;
    NativeMapCandidates candidates;
    const std::vector<NativeMapFeature> first = {featureWithBox(1, 1, 2, 2), featureWithBox(0, 0, 320, 320)};
    grid.build(first, 320, 320);
    const std::vector<NativeMapFeature> second = {featureWithBox(300, 300, 310, 310)};
    grid.build(second, 320, 320);
    grid.query({0, 0, 5, 5}, second.size(), candidates);
    EXPECT_TRUE(candidates.indices().empty());
    grid.query({0, 0, 320, 320}, second.size(), candidates);
    EXPECT_EQ(candidates.indices(), std::vector<std::uint32_t>{0});
}

TEST(NativeMapLayer, GridOfTheBoxEdgeCases)
{
    NativeMapReadResult result = NativeMapStreamReader::read(boxEdgeCasesStream().span());
    ASSERT_TRUE(result.ok());
    NativeMapLayer& layer = result.data.layers[0];
    NativeMapCandidates candidates;
    using Indices = std::vector<std::uint32_t>;

    // Without a grid, every feature is a candidate.
    layer.queryGrid({0, 0, 1, 1}, candidates);
    EXPECT_EQ(candidates.indices(), (Indices{0, 1, 2, 3, 4, 5, 6}));

    result.data.buildGrids(); // extent 320 by 320, cells of 10
    // Cell (0, 0) holds the feature without points and the one whose smallest x was -inf
    // (both at the origin) and the line across the extent; +inf and -inf boxes are in no cell.
    layer.queryGrid({1, 1, 2, 2}, candidates);
    EXPECT_EQ(candidates.indices(), (Indices{0, 3, 5}));
    // Each of the 1,024 cells lists the line across the extent.
    for (int r = 0; r < 32; ++r) {
        for (int c = 0; c < 32; ++c) {
            layer.queryGrid({c * 10.0F + 5, r * 10.0F + 5, c * 10.0F + 5, r * 10.0F + 5}, candidates);
            ASSERT_TRUE(std::binary_search(candidates.indices().begin(), candidates.indices().end(), 5U))
                << c << ' ' << r;
        }
    }
    // The whole extent returns each listed feature once.
    layer.queryGrid({0, 0, 320, 320}, candidates);
    EXPECT_EQ(candidates.indices(), (Indices{0, 1, 3, 5, 6}));
    // A rectangle left of the extent clamps to the first column: the point at x = -50, y = 100.
    layer.queryGrid({-90, 95, -80, 105}, candidates);
    EXPECT_EQ(candidates.indices(), (Indices{5, 6}));
}
