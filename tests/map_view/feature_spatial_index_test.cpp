/*
 * Checks the padded bounds of geometries and the grid index of feature rectangles. The index spans
 * the union of the placed rectangles with a 32 × 32 grid; each rectangle is listed in every cell
 * it covers, or in a separate oversize list when it covers more than 96 cells. A query walks the
 * covered cells row by row and then the oversize list, yielding each feature index once if its
 * rectangle meets or touches the query; referenceQuery restates that order and random data is
 * checked against it, and queryInFeatureOrder and sortIntoFeatureOrder must give the same hits
 * ascending.
 */
#include "map_view/feature_draw_order.h"
#include "map_view/feature_spatial_index.h"
#include "map_view/geometry_bounds.h"

#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>

using namespace formloom;
using formloom::test::geometryFromText;

namespace {

using Features = std::vector<std::uint32_t>;
using Rects = std::vector<std::optional<MapRect>>;

// Two small features at opposite corners that make the grid span (0, 0) to (32, 32), one
// unit a cell; the features under test follow them.
Rects onUnitGrid(const std::vector<MapRect>& rects)
{
    // The corner rectangles take indices 0 and 1, so the first rectangle under test is feature 2;
    // with the extent (0, 0, 32, 32) each cell is exactly one unit, so cells can be counted by
    // hand.
    Rects all{MapRect{0, 0, 0.5, 0.5}, MapRect{31.5, 31.5, 32, 32}};
    all.insert(all.end(), rects.begin(), rects.end());
    return all;
}

// The query as the grid index is described: cells keyed by row × 32 + column, each listing
// its entries in insertion order, and a set of what was produced already.
Features referenceQuery(const Rects& rects, const MapRect& r)
{
    struct Entry {
        std::uint32_t feature;
        MapRect rect;
    };
    // Every entry must hold a rectangle and at least one must exist, since the extent starts from
    // the first; the inputs passed here have no empty entries.
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < rects.size(); ++i)
        entries.push_back({static_cast<std::uint32_t>(i), *rects[i]});
    MapRect extent = entries.front().rect;
    for (const Entry& e : entries) {
        extent.left = std::min(extent.left, e.rect.left);
        extent.top = std::min(extent.top, e.rect.top);
        extent.right = std::max(extent.right, e.rect.right);
        extent.bottom = std::max(extent.bottom, e.rect.bottom);
    }
    // A zero-size extent is widened to 1e-12 before being split into 32, as the index itself does
    // in the last test.
    const double cw = std::max(extent.right - extent.left, 1e-12) / 32;
    const double ch = std::max(extent.bottom - extent.top, 1e-12) / 32;
    // Flooring puts a coordinate on a cell border into the higher cell, so x = 10 on the unit grid
    // is column 10; clamping sends positions outside the extent to the outer column or row.
    auto column = [&](double x) { return static_cast<int>(std::clamp(std::floor((x - extent.left) / cw), 0.0, 31.0)); };
    auto row = [&](double y) { return static_cast<int>(std::clamp(std::floor((y - extent.top) / ch), 0.0, 31.0)); };
    std::map<int, std::vector<const Entry*>> cells;
    std::vector<const Entry*> oversize;
    for (const Entry& e : entries) {
        const int c0 = column(e.rect.left), c1 = column(e.rect.right), r0 = row(e.rect.top), r1 = row(e.rect.bottom);
        // Worked: (2, 3, 10, 14) on the unit grid covers columns 2 to 10 and rows 3 to 14, 9 × 12
        // = 108 cells, so it goes to the oversize list; (2.5, 3.5, 9.5, 14.5) covers 8 × 12 = 96
        // and stays in the cells.
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > 96) {
            oversize.push_back(&e);
            continue;
        }
        for (int rr = r0; rr <= r1; ++rr) {
            for (int cc = c0; cc <= c1; ++cc)
                cells[rr * 32 + cc].push_back(&e);
        }
    }
    Features out;
    std::set<std::uint32_t> produced;
    // An entry spanning several cells is met once per cell; the set keeps only the first meeting,
    // which fixes its place in the output.
    auto produce = [&](const Entry& e) {
        if (rectsIntersectOrTouch(e.rect, r) && produced.insert(e.feature).second)
            out.push_back(e.feature);
    };
    // A query missing the extent yields nothing, although clamping would otherwise point it at the
    // edge cells.
    if (!rectsIntersectOrTouch(extent, r))
        return out;
    // Rows outer and columns inner, each cell in insertion order, then all oversize entries: the
    // index must reproduce this order exactly.
    for (int rr = row(r.top); rr <= row(r.bottom); ++rr) {
        for (int cc = column(r.left); cc <= column(r.right); ++cc) {
            for (const Entry* e : cells[rr * 32 + cc])
                produce(*e);
        }
    }
    for (const Entry* e : oversize)
        produce(*e);
    return out;
}

} // namespace

TEST(GeometryBounds, PadsFifteenPercentOnEverySide)
{
    struct Case {
        const char* geometry;
        MapRect bounds;
    };
    // Each side grows by 15 % of the span on its axis, a zero span by 1.5e-5: the line from 0 to
    // 10 gets x from −1.5 to 11.5 and y ±1.5e-5, and the polygon's second ring widens x to 0..30,
    // giving ±4.5.
    const Case cases[] = {
        {R"({"type":"Point","coordinates":[5,5]})", {5 - 1.5e-5, 5 - 1.5e-5, 5 + 1.5e-5, 5 + 1.5e-5}},
        {R"({"type":"LineString","coordinates":[[0,0],[10,0]]})", {-1.5, -1.5e-5, 11.5, 1.5e-5}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[20,0],[20,10],[0,0]],[[30,5],[30,6]]]})",
         {-4.5, -1.5, 34.5, 11.5}},
        // A third ordinate is ignored; entries that are not positions are skipped.
        {R"({"type":"MultiPoint","coordinates":[[0,0,99],"x",[4,2]]})", {-0.6, -0.3, 4.6, 2.3}},
        // An unknown type is walked depth first.
        {R"({"type":"Curve","coordinates":[[0,0],[[[4,2]]],"x"]})", {-0.6, -0.3, 4.6, 2.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        const std::optional<MapRect> bounds = geometryBounds(geometryFromText(c.geometry));
        ASSERT_TRUE(bounds);
        EXPECT_DOUBLE_EQ(bounds->left, c.bounds.left);
        EXPECT_DOUBLE_EQ(bounds->top, c.bounds.top);
        EXPECT_DOUBLE_EQ(bounds->right, c.bounds.right);
        EXPECT_DOUBLE_EQ(bounds->bottom, c.bounds.bottom);
    }
    // Without any usable position there are no bounds.
    for (const char* none : {R"({"type":"LineString","coordinates":[]})", R"({"type":"Point","coordinates":"x"})",
                             R"({"type":"Curve"})", R"({"coordinates":[["a","b"]]})"}) {
        EXPECT_FALSE(geometryBounds(geometryFromText(none))) << none;
    }
    // A NaN ordinate is carried into the bounds instead of being skipped.
    EXPECT_TRUE(std::isnan(geometryBounds(MapGeometry::lineString({0, 0, std::nan(""), 1}))->left));
}

TEST(FeatureSpatialIndex, SmallEntriesGoIntoTheirCellsLargeOnesIntoTheOversizeList)
{
    struct Case {
        MapRect rect;
        bool oversize;
    };
    const Case cases[] = {
        {{2.5, 3.5, 9.5, 14.5}, false}, // 8 columns by 12 rows: 96 cells
        {{2.5, 3.5, 9.5, 15.5}, true},  // 8 by 13: 104
        {{2.5, 3.5, 11.5, 12.5}, true}, // 10 by 10: 100
        {{2, 3, 10, 14}, true},         // a right edge on a cell border belongs to the next cell: 9 by 12
        {{2, 3, 9.999, 14.999}, false}, // 8 by 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << " " << c.rect.top << " " << c.rect.right << " "
                                        << c.rect.bottom);
        const FeatureSpatialIndex index(onUnitGrid({c.rect}));
        // The rectangle under test is feature 2, so it is oversize exactly when the oversize list
        // is {2}.
        EXPECT_EQ(index.oversizeFeatures() == Features{2}, c.oversize);
        // Cell keys are row × 32 + column, here the cell holding the rectangle's top-left corner.
        const int corner = index.rowOf(c.rect.top) * 32 + index.columnOf(c.rect.left);
        const Features inCorner = index.cellFeatures(corner);
        EXPECT_EQ(std::find(inCorner.begin(), inCorner.end(), 2u) != inCorner.end(), !c.oversize);
    }

    const FeatureSpatialIndex index(onUnitGrid({{2.5, 3.5, 9.5, 14.5}}));
    EXPECT_EQ(index.extent(), (MapRect{0, 0, 32, 32}));
    EXPECT_EQ(index.cellWidth(), 1.0);
    std::size_t listed = 0;
    for (int key = 0; key < 32 * 32; ++key) {
        const Features cell = index.cellFeatures(key);
        listed += static_cast<std::size_t>(std::count(cell.begin(), cell.end(), 2u));
    }
    // 8 columns × 12 rows, each listing feature 2 once.
    EXPECT_EQ(listed, 96u);
}

TEST(FeatureSpatialIndex, QueryProducesEachFeatureOnceInCellThenOversizeOrder)
{
    const FeatureSpatialIndex index(onUnitGrid({
        {20.2, 20.2, 20.8, 20.8},  // 2: one cell, row 20
        {10.2, 10.2, 12.8, 12.8},  // 3: nine cells from row 10
        {5, 5, 25, 25},            // 4: oversize
        {11.5, 10.5, 11.6, 10.6},  // 5: one cell, row 10, after 3 in that cell
        {12.9, 12.9, 12.95, 12.95} // 6: row 12, column 12: after 3's cells of rows 10 and 11
    }));
    // Traced: row 0 gives 0; row 10 gives 3, then 5 from column 11; row 12, column 12 holds 3
    // again, then 6; row 20 gives 2; row 31 gives 1; the oversize 4 comes last.
    EXPECT_EQ(index.query(MapRect{0, 0, 32, 32}), (Features{0, 3, 5, 6, 2, 1, 4}));
    // Rows and columns 11 to 13 only: feature 5 lies in row 10 and is missed.
    EXPECT_EQ(index.query(MapRect{11, 11, 13, 13}), (Features{3, 6, 4}));
    // Touching edges count, on either side.
    EXPECT_EQ(index.query(MapRect{20.8, 20.8, 21, 21}), (Features{2, 4}));
    EXPECT_EQ(index.query(MapRect{19, 19, 20.2, 20.2}), (Features{2, 4}));
    // Just past the edge of feature 2 only the oversize 4 still meets the query.
    EXPECT_EQ(index.query(MapRect{20.81, 20.81, 21, 21}), (Features{4}));
    // Beyond the grid, and NaN.
    EXPECT_EQ(index.query(MapRect{32.01, 0, 40, 40}), Features{});
    EXPECT_EQ(index.query(MapRect{-1e300, -1e300, 1e300, 1e300}).size(), 7u);
    EXPECT_EQ(index.query(MapRect{std::nan(""), 0, 40, 40}), Features{});
}

TEST(FeatureSpatialIndex, QueryAgreesWithTheCellByCellDescription)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(-100.0, 900.0);
    std::exponential_distribution<double> size(1.0 / 20.0);
    Rects entries;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const double x = place(random), y = place(random);
        // Every 50th entry is 400 wide and every 7th has zero height, mixing wide and flat
        // rectangles into the comparison.
        const double w = i % 50 == 0 ? 400.0 : size(random), h = i % 7 == 0 ? 0.0 : size(random);
        entries.push_back(MapRect{x, y, x + w, y + h});
    }
    const FeatureSpatialIndex index(entries);
    for (int q = 0; q < 400; ++q) {
        const double x = place(random) * 1.2 - 100, y = place(random) * 1.2 - 100;
        // Every 10th query is 800 wide and every 9th has zero height.
        const double w = q % 10 == 0 ? 800.0 : size(random) * 3, h = q % 9 == 0 ? 0.0 : size(random) * 3;
        const MapRect r{x, y, x + w, y + h};
        ASSERT_EQ(index.query(r), referenceQuery(entries, r)) << "query " << q;
    }
}

TEST(FeatureSpatialIndex, QueriesOverManyEntriesScannedOnSeveralCoresKeepTheirOrder)
{
    // Enough entries for a query over most of the grid to be split by rows among threads.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> place(0.0, 1000.0);
    std::uniform_real_distribution<double> size(0.0, 60.0);
    Rects entries;
    for (std::uint32_t i = 0; i < 90000; ++i) {
        const double x = place(random), y = place(random);
        entries.push_back(MapRect{x, y, x + size(random), y + (i % 5 == 0 ? 300.0 : size(random))});
    }
    const FeatureSpatialIndex index(entries);
    // A query covering everything, one over most of the grid, and a one-unit strip across it.
    for (const MapRect& r : {MapRect{-5, -5, 2000, 2000}, MapRect{100, 50, 990, 900}, MapRect{0, 400, 1000, 401}}) {
        ASSERT_EQ(index.query(r), referenceQuery(entries, r)) << r.left << "," << r.top;
    }
}

TEST(FeatureSpatialIndex, QueryInFeatureOrderIsTheSortedQuery)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0.0, 500.0);
    Rects placedAll, someLeftOut;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        const double x = place(random), y = place(random);
        placedAll.push_back(MapRect{x, y, x + 15, y + 5});
        // Every 97th entry from index 5 has no rectangle, so feature indices and entry positions
        // no longer agree.
        someLeftOut.push_back(i % 97 == 5 ? std::nullopt : placedAll.back());
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (const Rects& rects : {placedAll, someLeftOut}) {
        const FeatureSpatialIndex index(rects);
        const MapRect& e = index.extent();
        // Within, exactly the extent, beyond it, and one edge short of it.
        for (const MapRect& r : {MapRect{100, 100, 200, 180}, e, MapRect{-inf, -inf, inf, inf},
                                 MapRect{e.left, e.top, e.right - 1, e.bottom}, MapRect{-10, -10, 600, 600}}) {
            Features expected = index.query(r);
            sortIntoFeatureOrder(expected, rects.size());
            // Starting from a non-empty vector checks that the result replaces its contents rather
            // than being appended.
            Features got{7};
            index.queryInFeatureOrder(r, rects.size(), got);
            EXPECT_EQ(got, expected) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        }
    }
}

TEST(FeatureSpatialIndex, EmptyAndUnplaceableEntries)
{
    const FeatureSpatialIndex empty{Rects{}};
    // With no entries the extent is the unit square and no query finds anything, even one covering
    // it.
    EXPECT_EQ(empty.extent(), (MapRect{0, 0, 1, 1}));
    EXPECT_EQ(empty.cellWidth(), 1.0);
    EXPECT_EQ(empty.cellHeight(), 1.0);
    EXPECT_EQ(empty.query(MapRect{2, 2, 3, 3}), Features{});
    EXPECT_EQ(empty.query(MapRect{0, 0, 1, 1}), Features{});

    // Features without a rectangle or with one that cannot be placed are left out; the
    // others keep a sound grid.
    const double inf = std::numeric_limits<double>::infinity();
    // The NaN and −infinity rectangles and the empty entry are left out, yet the others keep their
    // original indices 1 and 4.
    const FeatureSpatialIndex index(Rects{MapRect{std::nan(""), 0, 1, 1}, MapRect{0, 0, 0.5, 0.5}, std::nullopt,
                                          MapRect{-inf, 0, 1, 1}, MapRect{4, 4, 5, 5}});
    EXPECT_EQ(index.entryCount(), 2u);
    EXPECT_EQ(index.extent(), (MapRect{0, 0, 5, 5}));
    EXPECT_EQ(index.query(MapRect{-inf, -inf, inf, inf}), (Features{1, 4}));

    // All entries at one point: the extent is widened to 1e-12.
    const FeatureSpatialIndex point(Rects{MapRect{3, 3, 3, 3}, MapRect{3, 3, 3, 3}});
    // Two entries at one point give a zero extent, widened on both axes; a zero-size query at that
    // point touches both.
    EXPECT_EQ(point.extent(), (MapRect{3, 3, 3 + 1e-12, 3 + 1e-12}));
    EXPECT_EQ(point.query(MapRect{3, 3, 3, 3}), (Features{0, 1}));
}

TEST(FeatureDrawOrder, SortsCandidatesIntoLayerOrder)
{
    Features few{9, 2, 7};
    sortIntoFeatureOrder(few, 100000);
    EXPECT_EQ(few, (Features{2, 7, 9}));

    // A share of the layer large enough to be swept rather than sorted.
    Features many;
    for (std::uint32_t i = 0; i < 500; ++i)
        many.push_back((i * 7919) % 1000);
    Features expected = many;
    std::sort(expected.begin(), expected.end());
    sortIntoFeatureOrder(many, 1000);
    EXPECT_EQ(many, expected);

    // An index past the stated count is still sorted, not dropped.
    Features outside(100, 5);
    std::iota(outside.begin(), outside.end(), 0);
    outside.push_back(5000);
    std::reverse(outside.begin(), outside.end());
    sortIntoFeatureOrder(outside, 200);
    EXPECT_TRUE(std::is_sorted(outside.begin(), outside.end()));
    EXPECT_EQ(outside.back(), 5000u);
}
