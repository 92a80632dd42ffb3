#include "map_view/geometry_at_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace formloom;

namespace {

// `count` positions along the x axis, the last one back at the start when `closed`.
std::vector<double> positions(std::size_t count, bool closed = false)
{
    std::vector<double> xy;
    for (std::size_t i = 0; i < count; ++i) {
        xy.push_back(closed && i + 1 == count ? 0.0 : static_cast<double>(i));
        xy.push_back(closed && i + 1 == count ? 0.0 : static_cast<double>(i % 7));
    }
    return xy;
}

std::vector<std::size_t> kept(const DecimatedPart& part)
{
    std::vector<std::size_t> out;
    for (std::size_t j = 0; j < part.size(); ++j)
        out.push_back(part[j]);
    return out;
}

std::vector<std::size_t> stride(std::size_t from, std::size_t below, std::size_t step)
{
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < below; i += step)
        out.push_back(i);
    return out;
}

} // namespace

TEST(ZoomBand, BandsAndBudgets)
{
    const struct {
        double zoom;
        int band;
    } cases[] = {{0.5, 0},  {1.49, 0}, {1.5, 1},
                 {3.99, 1}, {4, 2},    {9.99, 2},
                 {10, 3},   {1e6, 3},  {std::numeric_limits<double>::quiet_NaN(), 3}};
    for (const auto& c : cases)
        EXPECT_EQ(zoomBand(c.zoom), c.band) << c.zoom;
    EXPECT_EQ(vertexBudget(0), 48u);
    EXPECT_EQ(vertexBudget(1), 120u);
    EXPECT_EQ(vertexBudget(2), 320u);
    EXPECT_EQ(vertexBudget(3), GeometryAtZoom::kEveryVertex);
}

TEST(GeometryForZoom, ThinsEachPartByStride)
{
    // A 49-vertex line at band 0: every second vertex, the last among them.
    const MapGeometry line49 = MapGeometry::lineString(positions(49));
    EXPECT_EQ(kept(geometryForZoom(line49, 1).part(0)), stride(0, 49, 2));

    // Exactly 48 vertices: the part is kept whole.
    const MapGeometry line48 = MapGeometry::lineString(positions(48));
    EXPECT_TRUE(geometryForZoom(line48, 1).part(0).isWhole());
    EXPECT_EQ(geometryForZoom(line48, 1).part(0).size(), 48u);

    // 50 vertices: stride 2 leaves out the last, which is appended.
    std::vector<std::size_t> line50 = stride(0, 50, 2);
    line50.push_back(49);
    EXPECT_EQ(kept(geometryForZoom(MapGeometry::lineString(positions(50)), 1).part(0)), line50);

    // A closed ring of 100 (the last a separate vertex equal to the first): stride 3, 34
    // vertices, then the first again, 35 in all.
    const MapGeometry ring = MapGeometry::polygon(positions(100, true), {100});
    std::vector<std::size_t> ring100 = stride(0, 100, 3);
    ring100.push_back(0);
    EXPECT_EQ(kept(geometryForZoom(ring, 1).part(0)), ring100);
    EXPECT_EQ(ring100.size(), 35u);

    // A multi-point of 100 at band 0 keeps 0, 3, ..., 99; at zoom 10 all of them.
    const MapGeometry points = MapGeometry::multiPoint(positions(100));
    EXPECT_EQ(kept(geometryForZoom(points, 1).part(0)), stride(0, 100, 3));
    EXPECT_TRUE(geometryForZoom(points, 10).part(0).isWhole());

    // Band 2 keeps up to 320; band 1 up to 120.
    const MapGeometry long1000 = MapGeometry::lineString(positions(1000));
    std::vector<std::size_t> band2 = stride(0, 1000, 4);
    band2.push_back(999);
    EXPECT_EQ(kept(geometryForZoom(long1000, 5).part(0)), band2);
    // Stride 9 takes the last vertex itself (999 = 111 × 9): nothing is appended.
    EXPECT_EQ(kept(geometryForZoom(long1000, 2).part(0)), stride(0, 1000, 9));
}

TEST(GeometryForZoom, PartsOfMultiShapesAndUnthinnedTypes)
{
    // A multi-line: each member on its own; a short member stays whole.
    std::vector<double> xy = positions(49);
    const std::vector<double> tail = positions(3);
    xy.insert(xy.end(), tail.begin(), tail.end());
    const MapGeometry multi = MapGeometry::multiLineString(xy, {49, 52});
    const GeometryAtZoom atBand0 = geometryForZoom(multi, 1);
    ASSERT_EQ(atBand0.partCount(), 2u);
    EXPECT_EQ(kept(atBand0.part(0)), stride(0, 49, 2));
    EXPECT_EQ(kept(atBand0.part(1)), (std::vector<std::size_t>{49, 50, 51}));

    // Every ring of every polygon of a multi-polygon is closed again after thinning.
    std::vector<double> rings = positions(60, true);
    const std::vector<double> second = positions(60, true);
    rings.insert(rings.end(), second.begin(), second.end());
    const MapGeometry multiPolygon = MapGeometry::multiPolygon(rings, {60, 120}, {1, 2});
    const DecimatedPart secondRing = geometryForZoom(multiPolygon, 1).part(1);
    EXPECT_EQ(secondRing[0], 60u);
    EXPECT_EQ(secondRing[secondRing.size() - 1], 60u);
    EXPECT_EQ(secondRing[secondRing.size() - 2], 119u);

    // A point is never thinned; neither is a line at band 3.
    EXPECT_EQ(kept(geometryForZoom(MapGeometry::point(3, 4), 1).part(0)), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(geometryForZoom(MapGeometry::lineString(positions(1000)), 10).part(0).isWhole());
}

TEST(SimplifyGeometryForDisplay, AnyBudget)
{
    // A budget of one keeps the first vertex, then the last; nothing is divided by zero.
    const MapGeometry line = MapGeometry::lineString(positions(5));
    EXPECT_EQ(kept(simplifyGeometryForDisplay(line, 1).part(0)), (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(kept(simplifyGeometryForDisplay(line, 0).part(0)), (std::vector<std::size_t>{0, 4}));
    // An empty part stays empty.
    EXPECT_TRUE(simplifyGeometryForDisplay(MapGeometry::lineString({}), 1).part(0).empty());
}
