#include "map_view/prepared_geometry_cache.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formloom;
using formloom::test::featureFromJson;

namespace {

const std::vector<double> kExtent{0, 0, 100, 50};
// Fitted into 840 × 640, this extent has scale 1 at zoom 1.
const std::vector<double> kUnitExtent{0, 0, 800, 600};
// A zoom whose scale key lies in the middle of its step: exactly 12 steps of e^(1/18).
const double kZoomOfKey12 = std::exp(12.0 / 18.0);

DataMapTransform view(QSizeF size, QPointF pan, double zoom)
{
    return DataMapTransform(size, kExtent, pan, false, zoom);
}

// The screen points of a prepared geometry as drawn under `transform`.
std::vector<QPointF> drawnPoints(const PreparedGeometry& prepared, const DataMapTransform& transform)
{
    const ScreenPlacement placement = prepared.placementUnder(transform);
    std::vector<QPointF> out;
    for (const QPointF p : prepared.points)
        out.push_back(placement.map(p));
    return out;
}

std::shared_ptr<const PreparedGeometry> someGeometry()
{
    return std::make_shared<const PreparedGeometry>();
}

} // namespace

TEST(PreparedPathKey, QuantisesScaleAndPan)
{
    const MapFeaturePointer feature = featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[10,10]]})");
    // An extent whose fitted scale is exactly 1 in an 840 × 640 view: [0, 0, 800, 600].
    const std::vector<double> unit{0, 0, 800, 600};
    const PreparedPathKey a =
        preparedKey(*feature, DataMapTransform(QSizeF(840, 640), unit, QPointF(0, 0), false, 1), 1);
    const PreparedPathKey b =
        preparedKey(*feature, DataMapTransform(QSizeF(840, 640), unit, QPointF(5, -5), false, 1.02), 1);
    EXPECT_EQ(a.scaleKey, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(PreparedPathKeyHash()(a), PreparedPathKeyHash()(b));

    const struct {
        double zoom;
        QPointF pan;
        double askedZoom;
        bool web;
        const char* differs;
    } others[] = {
        {1.03, {0, 0}, 1, false, "scale step"}, {1, {6, 0}, 1, false, "pan x"},         {1, {0, -6}, 1, false, "pan y"},
        {1, {0, 0}, 1.5, false, "band"},        {1, {0, 0}, 1, true, "display system"},
    };
    for (const auto& o : others) {
        const std::vector<double> extent = o.web ? std::vector<double>{-10, -10, 10, 10} : unit;
        const PreparedPathKey other =
            preparedKey(*feature, DataMapTransform(QSizeF(840, 640), extent, o.pan, o.web, o.zoom), o.askedZoom);
        EXPECT_NE(other, a) << o.differs;
    }
    // Another feature, however alike, is another key.
    const MapFeaturePointer twin = featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[10,10]]})");
    EXPECT_NE(preparedKey(*twin, DataMapTransform(QSizeF(840, 640), unit, QPointF(0, 0), false, 1), 1), a);
    // Halves round away from zero: pan 6 is key 1 (0.5), pan -6 key -1.
    EXPECT_EQ(preparedKey(*feature, DataMapTransform(QSizeF(840, 640), unit, QPointF(6, -6), false, 1), 1).panKeyX, 1);
    EXPECT_EQ(preparedKey(*feature, DataMapTransform(QSizeF(840, 640), unit, QPointF(6, -6), false, 1), 1).panKeyY, -1);
}

TEST(PreparedGeometryCache, EvictsTheOldestInBlocks)
{
    const struct {
        std::size_t before;
        std::size_t after;
    } cases[] = {{1799, 1800}, {1800, 1351}};
    for (const auto& c : cases) {
        PreparedGeometryCache cache;
        for (std::size_t i = 0; i < c.before; ++i)
            cache.put(PreparedPathKey{i}, someGeometry());
        cache.put(PreparedPathKey{100000}, someGeometry());
        EXPECT_EQ(cache.size(), c.after) << c.before;
        EXPECT_TRUE(cache.get(PreparedPathKey{100000}));
        if (c.before == 1800) {
            // First in, first out: keys 0 to 449 went, 450 stayed.
            EXPECT_FALSE(cache.get(PreparedPathKey{449}));
            EXPECT_TRUE(cache.get(PreparedPathKey{450}));
        }
    }
    // Looking up does not refresh a key, and storing under a present key keeps its place.
    PreparedGeometryCache cache;
    for (std::size_t i = 0; i < 1800; ++i)
        cache.put(PreparedPathKey{i}, someGeometry());
    cache.get(PreparedPathKey{0});
    const std::shared_ptr<const PreparedGeometry> replacement = someGeometry();
    cache.put(PreparedPathKey{1}, replacement);
    EXPECT_EQ(cache.size(), 1351u);
    EXPECT_FALSE(cache.get(PreparedPathKey{0}));
    EXPECT_EQ(cache.get(PreparedPathKey{1}), replacement);
}

TEST(PrepareGeometry, PathsAndPointsOnTheScreen)
{
    const DataMapTransform t = view(QSizeF(840, 640), QPointF(), 1);
    PreparedGeometryCache cache;
    const MapFeaturePointer polygon =
        featureFromJson(1, R"({"type":"Polygon","coordinates":[[[0,0],[100,0],[100,50],[0,0]],[]]})");
    const std::shared_ptr<const PreparedGeometry> ring =
        prepareGeometry(cache, *polygon, polygon->geometry().coordinates(), t, 1);
    EXPECT_TRUE(ring->isPath);
    EXPECT_TRUE(ring->closedContours);
    // The empty ring adds no contour.
    EXPECT_EQ(ring->contourEnds, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(ring->points[0], QPointF(20, 520));
    EXPECT_EQ(ring->points[2], QPointF(820, 120));

    const MapFeaturePointer points = featureFromJson(2, R"({"type":"MultiPoint","coordinates":[[50,25],[0,50]]})");
    const std::shared_ptr<const PreparedGeometry> symbols =
        prepareGeometry(cache, *points, points->geometry().coordinates(), t, 1);
    EXPECT_FALSE(symbols->isPath);
    EXPECT_EQ(symbols->points, (std::vector<QPointF>{QPointF(420, 320), QPointF(20, 120)}));

    // An unknown type prepares to an empty path.
    const MapFeaturePointer other = featureFromJson(3, R"({"type":"Curve","coordinates":[[1,2],[3,4]]})");
    const std::shared_ptr<const PreparedGeometry> nothing =
        prepareGeometry(cache, *other, other->geometry().coordinates(), t, 1);
    EXPECT_TRUE(nothing->isPath);
    EXPECT_TRUE(nothing->contourEnds.empty());

    // Asked again under a view of the same key, the stored entry comes back.
    EXPECT_EQ(prepareGeometry(cache, *polygon, polygon->geometry().coordinates(),
                              view(QSizeF(840, 640), QPointF(3, 3), 1), 1),
              ring);
    // The zoom asked for decides the band: under one transform of zoom 5, a fast pass at 3.9
    // and a settled pass at 5 get different entries.
    const DataMapTransform zoomed = view(QSizeF(840, 640), QPointF(), 5);
    EXPECT_NE(prepareGeometry(cache, *polygon, polygon->geometry().coordinates(), zoomed, 3.9),
              prepareGeometry(cache, *polygon, polygon->geometry().coordinates(), zoomed, 5));
}

// A stored entry reused for another view of the same key is drawn where that view puts the
// feature: after a width change at the same zoom, after a small pan and a small zoom step.
TEST(PrepareGeometry, ReusedEntriesLandWhereTheTransformSays)
{
    const MapFeaturePointer line =
        featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[30,40],[100,50],[60,10]]})");
    const std::span<const double> xy = line->geometry().coordinates();
    auto unitView = [](QSizeF size, QPointF pan, double zoom) {
        return DataMapTransform(size, kUnitExtent, pan, false, zoom);
    };
    const double zoom = kZoomOfKey12;
    const DataMapTransform before = unitView(QSizeF(840, 640), QPointF(), zoom);
    // Each keeps the key: the scale within its step, the pan within 12 pixels.
    const struct {
        const char* change;
        DataMapTransform after;
    } changes[] = {
        {"panel resized", unitView(QSizeF(1200, 640), QPointF(), zoom)},
        {"window made taller", unitView(QSizeF(840, 800), QPointF(), zoom)},
        {"small pan", unitView(QSizeF(840, 640), QPointF(5, -4), zoom)},
        {"small zoom step", unitView(QSizeF(840, 640), QPointF(), zoom * 1.02)},
        {"wider and panned", unitView(QSizeF(1000, 640), QPointF(-5, 5), zoom * 0.98)},
    };
    for (const auto& c : changes) {
        PreparedGeometryCache cache;
        const std::shared_ptr<const PreparedGeometry> first = prepareGeometry(cache, *line, xy, before, zoom);
        const std::shared_ptr<const PreparedGeometry> reused = prepareGeometry(cache, *line, xy, c.after, zoom);
        ASSERT_EQ(reused, first) << c.change << ": the same key";
        const std::vector<QPointF> drawn = drawnPoints(*reused, c.after);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const QPointF wanted = c.after.point(xy[2 * i], xy[2 * i + 1]);
            EXPECT_NEAR(drawn[i].x(), wanted.x(), 1e-9) << c.change << " vertex " << i;
            EXPECT_NEAR(drawn[i].y(), wanted.y(), 1e-9) << c.change << " vertex " << i;
        }
    }
    // Under the view it was made for, an entry is drawn exactly as stored.
    PreparedGeometryCache cache;
    EXPECT_TRUE(prepareGeometry(cache, *line, xy, before, zoom)->placementUnder(before).isIdentity());
}
