#include "map_view/feature_hit_test.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::geometryFromText;
using formloom::test::layerOf;

namespace {

// A view of 840 × 640 showing [0, 0, 100, 50]: 8 logical pixels a unit, the position
// (x, y) at the screen point (20 + 8x, 520 - 8y).
const QSizeF kSize(840, 640);
const std::vector<double> kExtent{0, 0, 100, 50};
const DataMapTransform kView(kSize, kExtent, QPointF(), false, 1);

QPointF screenOf(double x, double y)
{
    return QPointF(20 + 8 * x, 520 - 8 * y);
}

std::optional<double> distanceFrom(const char* geometry, QPointF tap)
{
    return geometryHitDistance(geometryFromText(geometry), tap, kView);
}

struct Hit {
    std::size_t layer;
    std::int64_t id;
    bool operator==(const Hit&) const = default;
};

std::vector<Hit> hitsAt(QPointF tap, const std::vector<MapLayerSource>& layers, bool webMercator = false,
                        const std::vector<double>& extent = kExtent)
{
    LayerViewCaches caches;
    std::vector<Hit> out;
    for (const FeatureHit& hit : hitTestAll(tap, kSize, layers, extent, QPointF(), webMercator, 1, caches))
        out.push_back({hit.layerIndex, hit.feature->id()});
    return out;
}

void PrintTo(const Hit& hit, std::ostream* out)
{
    *out << "{" << hit.layer << ", " << hit.id << "}";
}

} // namespace

TEST(FeatureHitTest, DistanceToSegment)
{
    struct Case {
        QPointF p, a, b;
        double distance;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},   // beside the segment
        {{-3, 4}, {0, 0}, {10, 0}, 5},  // beyond its start: to the end point
        {{13, -4}, {0, 0}, {10, 0}, 5}, // beyond its end
        {{5, 0}, {0, 0}, {10, 0}, 0},   // on it
        {{3, 4}, {0, 0}, {0, 0}, 5},    // no length: to the point
        {{3, 4}, {0, 0}, {1e-7, 0}, 5}, // shorter than 1e-6: to its start
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(distanceToSegment(c.p, c.a, c.b), c.distance) << c.p.x() << ", " << c.p.y();
}

TEST(FeatureHitTest, DistanceByGeometryType)
{
    const char* square =
        R"({"type":"Polygon","coordinates":[[[10,10],[40,10],[40,40],[10,40]],[[20,20],[30,20],[30,30],[20,30],[20,20]]]})";
    struct Case {
        const char* geometry;
        QPointF tap;
        std::optional<double> distance;
    };
    const Case cases[] = {
        {R"({"type":"Point","coordinates":[50,25]})", {428, 320}, 8},
        {R"({"type":"Point","coordinates":[50,25]})", {428.01, 320}, std::nullopt},
        {R"({"type":"Point","coordinates":[]})", {420, 320}, std::nullopt},
        {R"({"type":"LineString","coordinates":[[0,25],[100,25]]})", screenOf(50, 25.5), 4},
        {R"({"type":"LineString","coordinates":[[0,25],[100,25]]})", screenOf(101, 25), 8},
        {R"({"type":"LineString","coordinates":[[0,25],[100,25]]})", screenOf(50, 26.01), std::nullopt},
        {R"({"type":"LineString","coordinates":[[0,25]]})", screenOf(0, 25), std::nullopt},
        {R"({"type":"MultiLineString","coordinates":[[[0,30],[100,30]],[[0,25],[100,25]],"x"]})", screenOf(50, 25.25),
         2},
        // Polygons: inside is 0; a hole is outside, measured to its edge; the ring closes
        // itself when its last position is not its first.
        {square, screenOf(15, 15), 0},
        {square, screenOf(25, 25), std::nullopt},
        {square, screenOf(25, 29.5), 4},
        {square, screenOf(9.5, 25), 4},
        {square, screenOf(25, 40.75), 6},
        {R"({"type":"Polygon","coordinates":[[[10,10]],[]]})", screenOf(10, 10), std::nullopt},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[5,0],[5,5],[0,0]]],[[[10,10],[40,10],[40,40],[10,40]],[[20,20],[30,20],[30,30],[20,30]]]]})",
         screenOf(35, 35), 0},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[5,0],[5,5],[0,0]]],[[[10,10],[40,10],[40,40],[10,40]],[[20,20],[30,20],[30,30],[20,30]]]]})",
         screenOf(25, 25), std::nullopt},
        // A multi-point is hit at the mean of its points, not at each point.
        {R"({"type":"MultiPoint","coordinates":[[10,25],[90,25]]})", screenOf(10, 25), std::nullopt},
        {R"({"type":"MultiPoint","coordinates":[[10,25],[90,25]]})", screenOf(50, 25.5), 4},
        // An unknown type likewise, over the positions found in it.
        {R"({"type":"Curve","coordinates":[[10,25],[[[90,25]]]]})", screenOf(50, 25), 0},
        {R"({"type":"Curve"})", screenOf(50, 25), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.geometry << " at " << c.tap.x() << ", " << c.tap.y());
        const std::optional<double> d = distanceFrom(c.geometry, c.tap);
        ASSERT_EQ(d.has_value(), c.distance.has_value());
        if (d) {
            EXPECT_NEAR(*d, *c.distance, 1e-9);
        }
    }
}

TEST(FeatureHitTest, AnchorIsThePointOrTheMeanOfThePositions)
{
    const std::optional<QPointF> point =
        geometryAnchor(geometryFromText(R"({"type":"Point","coordinates":[50,25]})"), kView);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x(), 420);
    EXPECT_EQ(point->y(), 320);
    const std::optional<QPointF> mean =
        geometryAnchor(geometryFromText(R"({"type":"LineString","coordinates":[[0,0],[10,0],[20,30]]})"), kView);
    ASSERT_TRUE(mean);
    EXPECT_DOUBLE_EQ(mean->x(), screenOf(10, 10).x());
    EXPECT_DOUBLE_EQ(mean->y(), screenOf(10, 10).y());
    EXPECT_FALSE(geometryAnchor(geometryFromText(R"({"type":"Polygon","coordinates":[]})"), kView));
}

TEST(FeatureHitTest, VisibleLayersTopMostFirstNearestFirstAtMostTwelve)
{
    std::vector<MapLayerSource> layers;
    layers.push_back(
        layerOf(QStringLiteral("point"), {featureFromJson(1, R"({"type":"Point","coordinates":[50,25]})")}, kExtent));
    layers.push_back(layerOf(QStringLiteral("point"),
                             {featureFromJson(2, R"({"type":"Point","coordinates":[50,25]})"),
                              featureFromJson(3, R"({"type":"Point","coordinates":[50.5,25]})")},
                             kExtent));
    layers.push_back(
        layerOf(QStringLiteral("point"), {featureFromJson(4, R"({"type":"Point","coordinates":[50,25]})")}, kExtent));
    layers.back().visible = false;

    // At equal distance the upper layer's hit comes first; the hidden layer yields nothing.
    EXPECT_EQ(hitsAt(screenOf(50, 25), layers), (std::vector<Hit>{{1, 2}, {0, 1}, {1, 3}}));
    EXPECT_EQ(hitsAt(screenOf(50.5, 25), layers), (std::vector<Hit>{{1, 3}, {1, 2}, {0, 1}}));
    EXPECT_EQ(hitsAt(screenOf(60, 25), layers), std::vector<Hit>{});

    // Twenty points within reach, ids by distance (id / 4 pixels): the nearest twelve, in order.
    std::vector<MapFeaturePointer> many;
    for (int id = 20; id >= 1; --id)
        many.push_back(makeMapFeature(id, MapGeometry::point(50 + id / 32.0, 25), MapAttributes()));
    std::vector<MapLayerSource> crowded;
    crowded.push_back(layerOf(QStringLiteral("point"), std::move(many), kExtent));
    std::vector<Hit> expected;
    for (std::int64_t id = 1; id <= 12; ++id)
        expected.push_back({0, id});
    EXPECT_EQ(hitsAt(screenOf(50, 25), crowded), expected);

    // Thirty at one place: the first twelve in the order they were collected.
    std::vector<MapFeaturePointer> stacked;
    for (int id = 1; id <= 30; ++id)
        stacked.push_back(makeMapFeature(id, MapGeometry::point(50 + (id % 2) / 32.0, 25), MapAttributes()));
    std::vector<MapLayerSource> stack;
    stack.push_back(layerOf(QStringLiteral("point"), std::move(stacked), kExtent));
    expected.clear();
    for (std::int64_t id = 1; id <= 30 && expected.size() < 12; ++id) {
        if (id % 2 == 0)
            expected.push_back({0, id});
    }
    EXPECT_EQ(hitsAt(screenOf(50, 25), stack), expected);
}

TEST(FeatureHitTest, WebMercatorDisplayConvertsTheLayersOrFindsNothing)
{
    // A UTM layer near the centre of zone 33 north, and the same outline given in longitude
    // and latitude; a layer in local units has no place in Web Mercator display.
    const QString utm33 = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 33N",AUTHORITY["EPSG","32633"]])");
    const GeoPosition sw = utmToWgs84(UtmDefinition{33, true}, 490000, 4990000);
    const GeoPosition ne = utmToWgs84(UtmDefinition{33, true}, 510000, 5010000);
    std::vector<MapLayerSource> layers;
    layers.push_back(layerOf(
        QStringLiteral("polygon"),
        {featureFromJson(
            1,
            R"({"type":"Polygon","coordinates":[[[490000,4990000],[510000,4990000],[510000,5010000],[490000,5010000]]]})")},
        {490000, 4990000, 510000, 5010000}, utm33));
    layers.push_back(layerOf(QStringLiteral("point"),
                             {featureFromJson(2, R"({"type":"Point","coordinates":[15,45.1]})")}, {14, 45, 16, 46}));
    layers.push_back(layerOf(QStringLiteral("point"),
                             {featureFromJson(3, R"({"type":"Point","coordinates":[15,45.1]})")}, {0, 0, 1000, 1000}));

    const std::vector<double> lonLat{sw.longitude, sw.latitude, ne.longitude, ne.latitude};
    const DataMapTransform onlineView(kSize, lonLat, QPointF(), true, 1);
    const GeoPosition centre = utmToWgs84(UtmDefinition{33, true}, 500000, 5000000);
    EXPECT_EQ(hitsAt(onlineView.point(centre.longitude, centre.latitude), layers, true, lonLat),
              (std::vector<Hit>{{0, 1}}));
    // The point layer in degrees is hit at its own place; the one in local units never is.
    EXPECT_EQ(hitsAt(onlineView.point(15, 45.1), layers, true, lonLat), (std::vector<Hit>{{1, 2}, {0, 1}}));
}
