/*
 * Checks how a label's position is chosen from a feature's geometry. A point gets its label beside
 * the first valid position. A line gets it at the halfway mark of the longest line, turned to that
 * segment's angle. A polygon gets it at the centroid of the largest outer ring. Each table case is
 * parsed from GeoJSON text or built from flat arrays, passed to placeLabel with the same second
 * argument, and compared to an expected mode, anchor and angle, or to no placement at all. The
 * last test goes through a feature, where the layer's label settings decide whether any placement
 * is made.
 */
#include "models/label_placement.h"

#include "models/map_compiler_models.h"
#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace formloom;
using formloom::test::geometryFromText;
using formloom::test::jsonText;
using Mode = LabelPlacement::Mode;

namespace {

// A NaN makes any length or area that includes it unusable, which the second test relies on to
// check that such a candidate is never picked.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = std::numbers::pi / 2;

// What one case must produce; the offset is left out because each table call passes the same
// value, and only the feature test reads it back, through JSON.
struct Expected {
    Mode mode;
    double x, y, angle;
};

void expectPlacement(const std::optional<LabelPlacement>& actual, const std::optional<Expected>& expected)
{
    // ASSERT rather than EXPECT, so a missing placement stops the check before the dereferences
    // below.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(actual->mode, expected->mode);
    // The tolerance absorbs rounding in centroid and half-length arithmetic, such as 4.0 / 3 in
    // the NaN test.
    EXPECT_NEAR(actual->x, expected->x, 1e-12);
    EXPECT_NEAR(actual->y, expected->y, 1e-12);
    EXPECT_NEAR(actual->angleRadians, expected->angle, 1e-12);
}

} // namespace

TEST(LabelPlacement, FollowsTheGeometryType)
{
    const std::optional<Expected> none;
    // For lines, a zero-length step adds nothing: [[0,0],[0,0],[3,0],[3,4]] is 7 long, so the half
    // mark 3.5 lies 0.5 up the vertical segment, giving (3, 0.5) at -pi/2. The expected angles
    // match the segment direction negated and folded by a half turn: [2,0] to [0,2] points at
    // 3pi/4, negated -3pi/4, plus pi gives pi/4. Ties keep the first candidate: two lines of
    // length 2 give (1,0), two squares of area 4 give (1,1).
    const struct {
        const char* geometry;
        std::optional<Expected> expected;
    } cases[] = {
        {R"({"type":"Point","coordinates":[5,7]})", Expected{Mode::PointBeside, 5, 7, 0}},
        {R"({"type":"Point","coordinates":["5","7"]})", none},
        {R"({"type":"MultiPoint","coordinates":[["a","b"],[1,2],[3,4]]})", Expected{Mode::PointBeside, 1, 2, 0}},
        {R"({"type":"MultiPoint","coordinates":[["a","b"],[1]]})", none},
        // Lines: half the length of the longest line, angle folded into [-pi/2, pi/2].
        {R"({"type":"LineString","coordinates":[[0,0],[10,0]]})", Expected{Mode::AlongLine, 5, 0, 0}},
        {R"({"type":"LineString","coordinates":[[0,0],[0,10]]})", Expected{Mode::AlongLine, 0, 5, -kHalfPi}},
        {R"({"type":"LineString","coordinates":[[0,10],[0,0]]})", Expected{Mode::AlongLine, 0, 5, kHalfPi}},
        {R"({"type":"LineString","coordinates":[[10,0],[0,0]]})", Expected{Mode::AlongLine, 5, 0, 0}},
        {R"({"type":"LineString","coordinates":[[2,0],[0,2]]})", Expected{Mode::AlongLine, 1, 1, std::numbers::pi / 4}},
        {R"({"type":"LineString","coordinates":[[0,0],[0,0],[3,0],[3,4]]})",
         Expected{Mode::AlongLine, 3, 0.5, -kHalfPi}},
        {R"({"type":"LineString","coordinates":[[0,0],"x",[4,0]]})", Expected{Mode::AlongLine, 2, 0, 0}},
        {R"({"type":"LineString","coordinates":[[3,3],[3,3],[3,3]]})", none},
        {R"({"type":"LineString","coordinates":[[3,3]]})", none},
        {R"({"type":"MultiLineString","coordinates":[[[0,0],[2,0]],[[0,5],[0,7]]]})",
         Expected{Mode::AlongLine, 1, 0, 0}},
        {R"({"type":"MultiLineString","coordinates":[[[0,0],[2,0]],5,[[0,5],[0,8]]]})",
         Expected{Mode::AlongLine, 0, 6.5, -kHalfPi}},
        // Polygons: centroid of the largest outer ring, holes ignored.
        {R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,4],[0,0]],[[1,1],[3,1],[3,3],[1,3],[1,1]]]})",
         Expected{Mode::PolygonCenter, 2, 2, 0}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,2]]]})", Expected{Mode::PolygonCenter, 1, 1, 0}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[0,2],[2,2],[2,0],[0,0]]]})",
         Expected{Mode::PolygonCenter, 1, 1, 0}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[6,0],[0,3]]]})", Expected{Mode::PolygonCenter, 2, 1, 0}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[5,0]]]})", Expected{Mode::PolygonCenter, 2, 0, 0}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[5,0],[0,0]]]})", Expected{Mode::PolygonCenter, 1.5, 0, 0}},
        {R"({"type":"Polygon","coordinates":[[[0,0],[1,1]],[[0,0],[4,0],[4,4]]]})", none},
        {R"({"type":"Polygon","coordinates":["ring",[[0,0],[4,0],[4,4]]]})", none},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,1]]],[[[5,5],[9,5],[9,9],[5,9]]]]})",
         Expected{Mode::PolygonCenter, 7, 7, 0}},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[2,0],[2,2],[0,2]]],[[[5,5],[7,5],[7,7],[5,7]]]]})",
         Expected{Mode::PolygonCenter, 1, 1, 0}},
        {R"({"type":"MultiPolygon","coordinates":[[],"x",[[[5,5],[7,5],[7,7],[5,7]]]]})",
         Expected{Mode::PolygonCenter, 6, 6, 0}},
        // Types are compared exactly.
        {R"({"type":"point","coordinates":[5,7]})", none},
        {R"({"type":"polygon","coordinates":[[[0,0],[2,0],[2,2]]]})", none},
        {R"({"coordinates":[5,7]})", none},
    };
    // For polygons, ring orientation and a missing closing position leave the centroid as it is. A
    // zero-area ring gives the mean of its listed positions: [[0,0],[1,0],[5,0]] gives 6/3 = 2,
    // and the same ring closed with a repeated [0,0] gives 6/4 = 1.5. Only the first ring of a
    // polygon is a candidate, so a two-position first ring yields nothing even when a later ring
    // is a usable triangle.
    for (const auto& c : cases) {
        // Tags any failure with the geometry text, since the cases carry no names.
        SCOPED_TRACE(c.geometry);
        expectPlacement(placeLabel(geometryFromText(c.geometry), 8.0), c.expected);
    }
}

TEST(LabelPlacement, NotANumberNeverWins)
{
    const std::optional<Expected> none;
    // In the first case, ends {3, 6} split the six positions into two rings and {1, 2} make each
    // ring its own polygon. The NaN ring loses, so the triangle (0,0),(2,0),(2,2) gives (4/3,
    // 2/3). The line from (0,0) to (NaN,1) likewise loses to the 4-long line, whose midpoint is
    // (2,0). With no other candidate, each case gives nothing.
    const struct {
        const char* name;
        MapGeometry geometry;
        std::optional<Expected> expected;
    } cases[] = {
        {"NaN ring before a valid one",
         MapGeometry::multiPolygon({kNaN, 0, 9, 0, 9, 9, 0, 0, 2, 0, 2, 2}, {3, 6}, {1, 2}),
         Expected{Mode::PolygonCenter, 4.0 / 3, 2.0 / 3, 0}},
        {"only NaN rings", MapGeometry::polygon({kNaN, 0, 9, 0, 9, 9}, {3}), none},
        {"NaN line before a valid one", MapGeometry::multiLineString({0, 0, kNaN, 1, 0, 0, 4, 0}, {2, 4}),
         Expected{Mode::AlongLine, 2, 0, 0}},
        {"only a NaN line", MapGeometry::lineString({0, 0, kNaN, 1}), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPlacement(placeLabel(c.geometry, 8.0), c.expected);
    }
}

TEST(LabelPlacement, FeatureAsksTheLayerLabels)
{
    const MapFeaturePointer feature = makeMapFeature(1, MapGeometry::point(5, 7), {});
    MapLayerLabels labels;
    labels.field = QStringLiteral("name");
    // Disabled labels give no placement even with a field set.
    EXPECT_FALSE(feature->labelPlacement(labels));
    labels.enabled = true;
    labels.field.reset();
    // Enabled labels without any field also give no placement.
    EXPECT_FALSE(feature->labelPlacement(labels));
    // A field that is set, here to a null QString, is enough together with enabled.
    labels.field = QString();
    labels.pointOffsetPixels = 3.5;
    const std::optional<LabelPlacement> placement = feature->labelPlacement(labels);
    ASSERT_TRUE(placement);
    // The pointOffsetPixels of 3.5 comes back as offsetPixels in the written placement.
    EXPECT_EQ(jsonText(*placement),
              R"({"mode":"pointBeside","anchor":[5.0,7.0],"angleRadians":0.0,"offsetPixels":3.5})");
}
