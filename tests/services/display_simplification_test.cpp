/*
 * Tests the simplification applied to geometry for display: the tolerance derived from a
 * projection's text and an extent, the Douglas-Peucker pass over a flat x,y array, and
 * simplifyGeometryForViewer on GeoJSON text. The pass is compared with a plain recursive version
 * built here, using the same squared distance and tie rule, on random walks, small integer grids
 * full of ties, and zigzags that split off one position per step. The GeoJSON cases cover ring
 * closing, malformed content, forms that carry extra members, and types that come back untouched.
 */
#include "services/display_simplification.h"

#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace formloom;
using formloom::test::geometryFromText;
using formloom::test::geometryText;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wraps the output-parameter form so results compare directly with the reference's return value.
std::vector<double> simplified(const std::vector<double>& xy, double tolerance)
{
    std::vector<double> out;
    viewerDouglasPeucker(xy, tolerance, out);
    return out;
}

// The textbook recursive algorithm with the same distance, to the bit, and tie rules, to compare with.
void referenceDouglasPeucker(const std::vector<double>& xy, std::size_t s, std::size_t e, double tolerance,
                             std::vector<bool>& keep)
{
    // A span of two adjacent positions has nothing between its ends to test.
    if (e - s <= 1)
        return;
    const double ax = xy[2 * s], ay = xy[2 * s + 1];
    const double dx = xy[2 * e] - ax, dy = xy[2 * e + 1] - ay;
    // Squared length of the span. When it is at most 1e-20, as when a ring's ends coincide, every
    // position is measured from the start.
    const double h = dx * dx + dy * dy;
    std::size_t best = 0;
    double bestDistance = -1.0;
    for (std::size_t j = s + 1; j < e; ++j) {
        const double px = xy[2 * j], py = xy[2 * j + 1];
        // The projection parameter is clamped to 0..1, so distance is to the nearest point of the
        // segment. For ends (0,0) and (10,0), the position (-5,0) gives t = 0 and distance 25, not
        // 0.
        const double t = h > 1e-20 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / h, 0.0, 1.0) : 0.0;
        const double qx = ax + t * dx, qy = ay + t * dy;
        // Squared distance, compared below with the squared tolerance, so no square root is taken.
        const double distance = std::pow(px - qx, 2) + std::pow(py - qy, 2);
        // Strictly greater, so of equal distances the first found stays best. A NaN distance never
        // compares greater and is never chosen.
        if (distance > bestDistance) {
            bestDistance = distance;
            best = j;
        }
    }
    // Only when the farthest position lies beyond the tolerance is it kept and both halves
    // searched again; otherwise every position strictly between s and e is dropped.
    if (bestDistance > tolerance * tolerance) {
        keep[best] = true;
        referenceDouglasPeucker(xy, s, best, tolerance, keep);
        referenceDouglasPeucker(xy, best, e, tolerance, keep);
    }
}

std::vector<double> referenceSimplified(const std::vector<double>& xy, double tolerance)
{
    const std::size_t n = xy.size() / 2;
    std::vector<bool> keep(n, false);
    // Both ends are always kept. xy must hold at least one position, since front() on an empty
    // vector and n - 1 with n = 0 are not valid.
    keep.front() = keep.back() = true;
    referenceDouglasPeucker(xy, 0, n - 1, tolerance, keep);
    std::vector<double> out;
    for (std::size_t i = 0; i < n; ++i) {
        if (keep[i]) {
            out.push_back(xy[2 * i]);
            out.push_back(xy[2 * i + 1]);
        }
    }
    return out;
}

// x counts up from 0 and y alternates -1, 1, so each inner position lies 2 from its neighbours'
// chord. For n = 3, (1,1) is 2 from the segment (0,-1)-(2,-1).
std::vector<double> zigzag(std::size_t n)
{
    std::vector<double> xy;
    for (std::size_t i = 0; i < n; ++i) {
        xy.push_back(static_cast<double>(i));
        xy.push_back(i % 2 ? 1.0 : -1.0);
    }
    return xy;
}

// The same seed gives the same walk, so any failure repeats.
std::vector<double> randomWalk(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<double> xy{0.0, 0.0};
    for (std::size_t i = 1; i < n; ++i) {
        // Before this push, size() - 2 is the previous x. After it, on the next line, size() - 2
        // is the previous y, so each coordinate steps from its own predecessor.
        xy.push_back(xy[xy.size() - 2] + step(random));
        xy.push_back(xy[xy.size() - 2] + step(random));
    }
    return xy;
}

// Parses the GeoJSON text, simplifies it and writes it back as text.
std::string simplifiedText(const char* json, double tolerance)
{
    return geometryText(simplifyGeometryForViewer(geometryFromText(json), tolerance));
}

} // namespace

TEST(DisplaySimplification, ToleranceFollowsUnitsAndExtent)
{
    const QString utm = QStringLiteral("PROJCS[\"WGS 84 / UTM zone 36N\",GEOGCS[\"WGS 84\"]]");
    const QString metres = QStringLiteral("PROJCS[\"Lambert\",UNIT[\"metre\",1]]");
    const QString singleQuoted = QStringLiteral("projcs['x',unit['Meter',1]]");
    const QString feet = QStringLiteral("PROJCS[\"NAD83 / Texas\",UNIT[\"US survey foot\",0.3048]]");
    const QString geographic = QStringLiteral("GEOGCS[\"WGS 84\",UNIT[\"metre\",1]]");
    const struct {
        std::optional<QString> wkt;
        std::vector<double> extent;
        double tolerance;
    } cases[] = {
        {std::nullopt, {0, 0, 0.9, 0.45}, 5e-6},
        {std::nullopt, {0, 0, 9, 4.5}, 2e-5},
        {geographic, {10, 20, 10.5, 29}, 2e-5},
        {std::nullopt, {0, 0, -360, 1}, 360.0 / 450000},
        {utm, {400000, 0, 700000, 300000}, 2.0},
        {metres, {}, 2.0},
        {singleQuoted, {}, 2.0},
        {std::nullopt, {0, 0, 1000, 10}, 1e-5},
        {feet, {0, 0, 300000, 300000}, 1e-5},
        {std::nullopt, {0, 0, 9}, 1e-5},
        {std::nullopt, {0, 0, 9, 9, 9}, 1e-5},
        {std::nullopt, {0, kNaN, 9, 9}, 1e-5},
        {std::nullopt, {5, 5, 5, 5}, 1e-5},
    };
    // Projected metre systems give 2.0 whatever the extent, even an empty one, and neither quote
    // style nor the unit's letter case matters. Elsewhere the larger span counts: 9 / 450000 =
    // 2e-5, and a width of -360 gives 360 / 450000, while 0.9 gives 5e-6. An extent of the wrong
    // length, with NaN, of zero size or 1000 wide, and the feet system, all give 1e-5.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(viewerTolerance(c.wkt, c.extent), c.tolerance)
            << c.wkt.value_or(QStringLiteral("(none)")).toStdString() << " " << ::testing::PrintToString(c.extent);
    }
}

TEST(DisplaySimplification, DouglasPeuckerKeepsWhatTheToleranceRequires)
{
    const std::vector<double> bump{0, 0, 1, 0.000001, 2, 0};
    const struct {
        const char* name;
        std::vector<double> line;
        double tolerance;
        std::vector<double> kept;
    } cases[] = {
        {"bump below the tolerance", bump, 1e-5, {0, 0, 2, 0}},
        {"tolerance zero", bump, 0.0, bump},
        {"negative tolerance", bump, -1.0, bump},
        {"NaN tolerance", bump, kNaN, bump},
        {"two positions", {0, 0, 5, 5}, 1.0, {0, 0, 5, 5}},
        // Of two equally distant positions the first is kept; the second is then near enough.
        {"tie", {0, 0, 1, 1, 2, 1, 3, 0}, 0.9, {0, 0, 1, 1, 3, 0}},
        // Distance is to the segment, not to the line through it.
        {"beyond the segment end", {0, 0, -5, 0, 10, 0}, 1.0, {0, 0, -5, 0, 10, 0}},
        // Coinciding ends measure from the start.
        {"closed ring", {0, 0, 3, 0, 0.1, 0.1, 0, 0}, 1.0, {0, 0, 3, 0, 0, 0}},
        {"NaN position is never chosen", {0, 0, kNaN, 5, 2, 0}, 1.0, {0, 0, 2, 0}},
    };
    // In the tie case, (1,1) and (2,1) are both 1 from the chord y = 0, above 0.9, so (1,1) is
    // kept. (2,1) then lies 1 / sqrt(5), about 0.45, from (1,1)-(3,0) and goes. In the ring, (3,0)
    // is 3 from the start and stays, while (0.1,0.1) is 0.1 from (3,0)-(0,0). A tolerance of zero,
    // below zero or NaN keeps every position.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> actual = simplified(c.line, c.tolerance);
        ASSERT_EQ(actual.size(), c.kept.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            // NaN never equals itself, so a NaN in both arrays at one index counts as a match.
            if (!(std::isnan(actual[i]) && std::isnan(c.kept[i]))) {
                EXPECT_EQ(actual[i], c.kept[i]) << i;
            }
        }
    }
}

TEST(DisplaySimplification, OrdinaryShapesGiveTheTextbookResult)
{
    // On random walks the result must equal the reference's exactly, position for position, for
    // three seeds and three tolerances.
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<double> line = randomWalk(20000, seed);
        for (double tolerance : {0.5, 3.0, 40.0})
            EXPECT_EQ(simplified(line, tolerance), referenceSimplified(line, tolerance)) << seed << " " << tolerance;
    }
}

TEST(DisplaySimplification, EqualDistancesKeepTheFirstOfThem)
{
    // Walks on a small grid: many positions lie equally far from a span's ends, and lines of
    // every short length leave any remainder of positions that the scan takes together.
    std::mt19937 random(11);
    // Coordinates are integers 0..4, and n runs from 3 to 47 with 40 walks each. Every fourth walk
    // is closed by copying its first position over its last.
    for (std::size_t n = 3; n < 48; ++n) {
        for (int walk = 0; walk < 40; ++walk) {
            std::vector<double> line;
            for (std::size_t i = 0; i < n; ++i) {
                line.push_back(double(random() % 5));
                line.push_back(double(random() % 5));
            }
            // Some closed, so that spans between equal ends measure from a point.
            if (walk % 4 == 0) {
                line[line.size() - 2] = line[0];
                line[line.size() - 1] = line[1];
            }
            for (double tolerance : {0.5, 1.0, 1.5})
                EXPECT_EQ(simplified(line, tolerance), referenceSimplified(line, tolerance)) << n << " " << walk;
        }
    }
}

TEST(DisplaySimplification, ShapesThatSplitOnePositionAtATimeStayBounded)
{
    // Every position of a zigzag is kept, and each step of the plain algorithm splits off
    // only one of them: 200,000 positions would take 2e10 distance tests.
    const std::vector<double> teeth = zigzag(200000);
    EXPECT_EQ(simplified(teeth, 0.5), teeth);

    // Past the work bound the rest is kept whole: never fewer positions than the plain result.
    std::vector<double> mixed = zigzag(2000);
    // After the 2000-position zigzag come 1000 positions along y = -1, off by at most 2e-9, so all
    // of them lie well within the tolerance of a straight line.
    for (int i = 1; i <= 1000; ++i) {
        mixed.push_back(2000.0 + i);
        mixed.push_back(-1.0 + 1e-9 * (i % 3));
    }
    const std::vector<double> bounded = simplified(mixed, 0.5);
    const std::vector<double> plain = referenceSimplified(mixed, 0.5);
    // Strictly more positions than the plain result shows the bound took effect on this input.
    EXPECT_GT(bounded.size(), plain.size());
    std::size_t at = 0;
    // Checks that the plain result is a subsequence of the bounded one. Each plain position is
    // searched for from where the previous one was found, so order counts as well as presence.
    for (std::size_t i = 0; i < plain.size(); i += 2) {
        while (at < bounded.size() && (bounded[at] != plain[i] || bounded[at + 1] != plain[i + 1]))
            at += 2;
        ASSERT_LT(at, bounded.size()) << "position " << i / 2 << " of the plain result is missing";
    }
}

TEST(DisplaySimplification, RingsAreClosedAfterSimplifying)
{
    const struct {
        const char* in;
        double tolerance;
        const char* out;
    } cases[] = {
        {R"({"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,2],[0,1],[0,0]]]})", 1e-5,
         R"({"type":"Polygon","coordinates":[[[0.0,0.0],[2.0,0.0],[2.0,2.0],[0.0,2.0],[0.0,0.0]]]})"},
        {R"({"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,2]]]})", 1e-5,
         R"({"type":"Polygon","coordinates":[[[0.0,0.0],[2.0,0.0],[2.0,2.0],[0.0,2.0],[0.0,0.0]]]})"},
        {R"({"type":"Polygon","coordinates":[[[0,0],[2,0]],[]]})", 1e-5,
         R"({"type":"Polygon","coordinates":[[[0.0,0.0],[2.0,0.0]],[]]})"},
        {R"({"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2]]]})", 0.0,
         R"({"type":"Polygon","coordinates":[[[0.0,0.0],[2.0,0.0],[2.0,2.0],[0.0,0.0]]]})"},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[4,0],[4,4],[0,4]],[[1,1],[2,1],[2,2]]],[]]})", 1e-5,
         R"({"type":"MultiPolygon","coordinates":[[[[0.0,0.0],[4.0,0.0],[4.0,4.0],[0.0,4.0],[0.0,0.0]],)"
         R"([[1.0,1.0],[2.0,1.0],[2.0,2.0],[1.0,1.0]]],[]]})"},
        {R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1e-9],[2,0]],[[5,5],[6,6]]]})", 1e-5,
         R"({"type":"MultiLineString","coordinates":[[[0.0,0.0],[2.0,0.0]],[[5.0,5.0],[6.0,6.0]]]})"},
        {R"({"type":"LineString","coordinates":[[0,0],[0,0]]})", 1e-5,
         R"({"type":"LineString","coordinates":[[0.0,0.0],[0.0,0.0]]})"},
    };
    // A ring that is not closed gets its start appended, even at tolerance 0. A two-position ring,
    // an empty ring, the lines, and a LineString whose two positions coincide are neither closed
    // nor emptied. The point (0,1) on the square's edge goes at 1e-5.
    for (const auto& c : cases)
        EXPECT_EQ(simplifiedText(c.in, c.tolerance), c.out) << c.in;
}

TEST(DisplaySimplification, OddContentFollowsTheSameRules)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // A first entry that is not a position keeps the line whole.
        {R"({"type":"LineString","coordinates":[["a",0],[1,1e-9],[2,0]]})",
         R"({"type":"LineString","coordinates":[["a",0],[1,1e-9],[2,0]]})"},
        // An interior entry that is not a position goes; the rest is plain again.
        {R"({"type":"LineString","coordinates":[[0,0],"x",[1,1e-9],[2,0]]})",
         R"({"type":"LineString","coordinates":[[0.0,0.0],[2.0,0.0]]})"},
        {R"({"type":"LineString","coordinates":[[0,0,1],[1,1e-9,2],[2,0,3]]})",
         R"({"type":"LineString","coordinates":[[0,0,1],[2,0,3]]})"},
        {R"({"bbox":[0,0,2,0],"type":"LineString","coordinates":[[0,0],[1,1e-9],[2,0]]})",
         R"({"bbox":[0,0,2,0],"type":"LineString","coordinates":[[0,0],[2,0]]})"},
        {R"({"type":"Polygon","bbox":1})", R"({"type":"Polygon","bbox":1,"coordinates":[]})"},
        {R"({"type":"MultiLineString","coordinates":"x","k":1})",
         R"({"type":"MultiLineString","coordinates":[],"k":1})"},
        {R"({"type":"Polygon","coordinates":[5,[[0,0],[1,1]],[[0,0],[4,0],[4,4]]],"k":1})",
         R"({"type":"Polygon","coordinates":[[],[[0,0],[1,1]],[[0,0],[4,0],[4,4],[0,0]]],"k":1})"},
        {R"({"type":"MultiPolygon","coordinates":["p",[[[0,0],[4,0],[4,4],[0,4]]]],"k":1})",
         R"({"type":"MultiPolygon","coordinates":[[],[[[0,0],[4,0],[4,4],[0,4],[0,0]]]],"k":1})"},
        // Closed is judged on x and y alone.
        {R"({"type":"Polygon","coordinates":[[[0,0,1],[4,0,1],[4,4,1],[0.0,0,9]]],"k":1})",
         R"({"type":"Polygon","coordinates":[[[0,0,1],[4,0,1],[4,4,1],[0.0,0,9]]],"k":1})"},
    };
    // Where the input carries extra members or values, kept entries come back as written, [0,0,1]
    // rather than [0.0,0.0,1.0]. Coordinates that are not a list become [], and a missing list is
    // added as []. A ring or polygon entry that is not a list becomes [] in its place. The last
    // ring differs only in its third value, [0.0,0,9] against [0,0,1], so it counts as closed and
    // nothing is appended.
    for (const auto& c : cases)
        EXPECT_EQ(simplifiedText(c.in, 1e-5), c.out) << c.in;
}

TEST(DisplaySimplification, PlainAndKeptFormsSimplifyAlike)
{
    const std::vector<double> line = randomWalk(3000, 9);
    std::string json = R"({"type":"LineString","coordinates":[)";
    for (std::size_t i = 0; i < line.size(); i += 2)
        json += (i ? "," : "") + ("[" + std::to_string(line[i]) + "," + std::to_string(line[i + 1]) + "]");
    const MapGeometry plain = geometryFromText(json + "]}");
    const MapGeometry kept = geometryFromText(json + R"(],"k":1})");
    ASSERT_FALSE(plain.hasPassThrough());
    ASSERT_TRUE(kept.hasPassThrough());
    const MapGeometry a = simplifyGeometryForViewer(std::move(plain), 2.0);
    const MapGeometry b = simplifyGeometryForViewer(std::move(kept), 2.0);
    // The walk has 3000 positions, so fewer than 1500 must remain at tolerance 2.
    EXPECT_LT(a.positionCount(), 3000u / 2);
    EXPECT_EQ(std::vector<double>(a.coordinates().begin(), a.coordinates().end()),
              std::vector<double>(b.coordinates().begin(), b.coordinates().end()));
}

TEST(DisplaySimplification, PointsAndOtherTypesComeBackAsTheyAre)
{
    MapGeometry points = geometryFromText(R"({"type":"MultiPoint","coordinates":[[0,0],[1,1e-9],[2,0]]})");
    const double* data = points.coordinates().data();
    const MapGeometry samePoints = simplifyGeometryForViewer(std::move(points), 1.0);
    // The same buffer address shows the points were passed through without their coordinates being
    // copied.
    EXPECT_EQ(samePoints.coordinates().data(), data);

    for (const char* json : {R"({"type":"Point","coordinates":"x"})", R"({"type":"Curve","coordinates":[[0,0]]})"}) {
        MapGeometry odd = geometryFromText(json);
        const rapidjson::Value* kept = odd.passThroughJson();
        // A Point whose coordinates are text, and an unknown type, must come back holding the very
        // same pass-through JSON object, compared by address. The call gives no tolerance and
        // passes an extent.
        const MapGeometry same =
            simplifyGeometryForViewer(std::move(odd), std::nullopt, std::vector<double>{0, 0, 1, 1});
        EXPECT_EQ(same.passThroughJson(), kept) << json;
    }
}
