/*
 * Checks MapGeometry, which reads GeoJSON geometries into flat coordinate arrays with part and
 * polygon ranges and writes them back as JSON. Geometry whose text the typed form cannot reproduce
 * is kept as given and marked as pass-through, and only its valid positions reach the typed view.
 * Plain geometry is rewritten from the flat arrays. Further tests cover factories and fromFlat,
 * which must agree with each other and refuse ranges that do not fit. They also cover storage
 * shared among copies, a lone point held to every bit, very large polygons and geometries that
 * outlive the pool they were filled into.
 */
#include "models/map_geometry.h"

#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>

using namespace formloom;
using formloom::test::geometryFromText;
using formloom::test::geometryText;

namespace {

// The typed view in a short text: "[2,0]" gives the positions of each part, "P[4,3|1]"
// the positions of each ring, polygon by polygon.
std::string shape(const MapGeometry& g)
{
    std::string out;
    // Polygon types are walked through polygonPartBegin and polygonPartEnd, so an empty polygon
    // shows as nothing between two bars. For example, "P[3||1,0]" is a triangle, an empty polygon,
    // then a polygon of a one-position ring and an empty ring.
    if (g.type() == MapGeometry::Type::Polygon || g.type() == MapGeometry::Type::MultiPolygon) {
        for (std::size_t p = 0; p < g.polygonCount(); ++p) {
            out += p ? "|" : "";
            for (std::size_t k = g.polygonPartBegin(p); k < g.polygonPartEnd(p); ++k)
                out += (k > g.polygonPartBegin(p) ? "," : "") + std::to_string(g.part(k).size() / 2);
        }
        return "P[" + out + "]";
    }
    // Other types list each part; a MultiPoint is one part, so [[1,2],[3,4]] shows as "[2]".
    for (std::size_t k = 0; k < g.partCount(); ++k)
        out += (k ? "," : "") + std::to_string(g.part(k).size() / 2);
    return "[" + out + "]";
}

} // namespace

TEST(MapGeometry, PlainGeometryIsTypedAndWritesBackByteForByte)
{
    const struct {
        const char* json;
        MapGeometry::Type type;
        const char* shape;
    } cases[] = {
        {R"({"type":"Point","coordinates":[1.5,-2.25]})", MapGeometry::Type::Point, "[1]"},
        {R"({"type":"MultiPoint","coordinates":[[1.0,2.0],[3.0,4.0]]})", MapGeometry::Type::MultiPoint, "[2]"},
        {R"({"type":"LineString","coordinates":[]})", MapGeometry::Type::LineString, "[0]"},
        {R"({"type":"LineString","coordinates":[[0.0,0.0],[1e-7,1e+21]]})", MapGeometry::Type::LineString, "[2]"},
        {R"({"type":"MultiLineString","coordinates":[[[0.0,0.0],[1.0,1.0]],[],[[2.0,2.0]]]})",
         MapGeometry::Type::MultiLineString, "[2,0,1]"},
        {R"({"type":"Polygon","coordinates":[[[0.0,0.0],[4.0,0.0],[4.0,4.0],[0.0,0.0]],[[1.0,1.0],[2.0,1.0],[1.0,2.0]]]})",
         MapGeometry::Type::Polygon, "P[4,3]"},
        {R"({"type":"MultiPolygon","coordinates":[[[[0.0,0.0],[1.0,0.0],[0.0,1.0]]],[],[[[5.0,5.0]],[]]]})",
         MapGeometry::Type::MultiPolygon, "P[3||1,0]"},
        {R"({"type":"MultiPolygon","coordinates":[]})", MapGeometry::Type::MultiPolygon, "P[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each input has only type then coordinates, with numbers already in the form the writer
        // uses, so the text must come back unchanged, 1e-7 and 1e+21 included.
        const MapGeometry g = geometryFromText(c.json);
        EXPECT_FALSE(g.hasPassThrough());
        EXPECT_EQ(g.type(), c.type);
        EXPECT_EQ(shape(g), c.shape);
        EXPECT_EQ(geometryText(g), c.json);
    }
}

TEST(MapGeometry, FlatArraysHoldEveryPositionInOrder)
{
    const MapGeometry g = geometryFromText(
        R"({"type":"MultiPolygon","coordinates":[[[[0,1],[2,3],[4,5]]],[[[6,7],[8,9],[10,11]],[[12,13],[14,15],[16,17]]]]})");
    const std::vector<double> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    // The positions of every ring of every polygon lie one after another in one array.
    EXPECT_EQ(std::vector<double>(g.coordinates().begin(), g.coordinates().end()), expected);
    ASSERT_EQ(g.polygonCount(), 2u);
    // Polygon 1 covers parts 1 and 2, so its range is [1, 3), and part 2 starts at x = 12.
    EXPECT_EQ(g.polygonPartBegin(1), 1u);
    EXPECT_EQ(g.polygonPartEnd(1), 3u);
    EXPECT_EQ(g.part(2)[0], 12.0);
}

TEST(MapGeometry, WholeNumberCoordinatesAreStoredAsFloatingPoint)
{
    // Integer coordinates that a double holds exactly are ordinary positions; they are
    // written back in floating-point form like every compiled coordinate.
    const MapGeometry g = geometryFromText(R"({"type":"Point","coordinates":[5,-7]})");
    EXPECT_FALSE(g.hasPassThrough());
    EXPECT_EQ(geometryText(g), R"({"type":"Point","coordinates":[5.0,-7.0]})");
}

TEST(MapGeometry, OddContentIsKeptAndOnlyValidPositionsReachTheTypedView)
{
    const struct {
        const char* json;
        const char* written; // nullptr: the input itself
        MapGeometry::Type type;
        const char* shape;
    } cases[] = {
        {R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]}]})", nullptr,
         MapGeometry::Type::Other, "[]"},
        {R"({"type":"point","coordinates":[1,2]})", nullptr, MapGeometry::Type::Other, "[]"},
        {R"({"coordinates":[1.0,2.0],"type":"Point"})", nullptr, MapGeometry::Type::Point, "[1]"},
        {R"({"type":"Point","coordinates":[1.0,2.0],"bbox":[1,2,1,2]})", nullptr, MapGeometry::Type::Point, "[1]"},
        {R"({"type":"LineString","coordinates":[[0,0,5],[1,1,6.5]]})", nullptr, MapGeometry::Type::LineString, "[2]"},
        {R"({"type":"LineString","coordinates":[[0,0],["a","b"],[1],null,[2,2]]})", nullptr,
         MapGeometry::Type::LineString, "[2]"},
        {R"({"type":"Point","coordinates":"here"})", nullptr, MapGeometry::Type::Point, "[]"},
        {R"({"type":"LineString","coordinates":{"x":1}})", nullptr, MapGeometry::Type::LineString, "[]"},
        {R"({"type":"LineString"})", nullptr, MapGeometry::Type::LineString, "[]"},
        {R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]],7,[[2,2],[3,3]]]})", nullptr,
         MapGeometry::Type::MultiLineString, "[2,0,2]"},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[0,1]]],"x",[[[5,5],[6,5],[5,6]],3]]})", nullptr,
         MapGeometry::Type::MultiPolygon, "P[3||3,0]"},
        {R"({"type":"Point","coordinates":[9007199254740993,0]})", nullptr, MapGeometry::Type::Point, "[1]"},
        // A repeated key holds its first place and its last value, as a decoded map does.
        {R"({"type":"Point","type":"LineString","coordinates":[[0,0],[1,1]],"bbox":[0,0,1,1]})",
         R"({"type":"LineString","coordinates":[[0,0],[1,1]],"bbox":[0,0,1,1]})", MapGeometry::Type::LineString,
         "[2]"},
        {R"([1,2])", nullptr, MapGeometry::Type::Other, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The key order coordinates then type, an extra bbox, a third coordinate, bad positions,
        // coordinates that are not an array, and a lower-case type all keep the input text. A
        // third coordinate still leaves two typed positions. In [[0,0],["a","b"],[1],null,[2,2]],
        // only the two valid positions reach the typed view.
        const MapGeometry g = geometryFromText(c.json);
        EXPECT_TRUE(g.hasPassThrough());
        // A non-array element of a MultiLineString or MultiPolygon becomes an empty part, so the
        // parts after it keep their index: "[2,0,2]". 9007199254740993 is 2^53 + 1, which a double
        // cannot hold exactly, so its text is kept.
        EXPECT_EQ(g.type(), c.type);
        EXPECT_EQ(shape(g), c.shape);
        EXPECT_EQ(geometryText(g), c.written ? c.written : c.json);
    }
}

TEST(MapGeometry, ContentThatDecodesToAPlainGeometryIsTypedAndWritesBackTheSameEachTime)
{
    const struct {
        const char* json;
        const char* written;
    } cases[] = {
        // Repeated keys folded as a decoded map folds them.
        {R"({"type":"Point","type":"LineString","coordinates":[[0,0],[1,1]]})",
         R"({"type":"LineString","coordinates":[[0.0,0.0],[1.0,1.0]]})"},
        {R"({"type":"Point","coordinates":[1,2],"coordinates":[3,4]})", R"({"type":"Point","coordinates":[3.0,4.0]})"},
        // An integer beyond 64 bits decodes to the double nearest it.
        {R"({"type":"Point","coordinates":[17777777777708997256,0]})",
         R"({"type":"Point","coordinates":[17777777777708997000.0,0.0]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Folding repeated keys leaves a geometry the typed form can write, so the text is
        // canonical. Writing it, reading it back and writing again must give the same text.
        const MapGeometry g = geometryFromText(c.json);
        EXPECT_FALSE(g.hasPassThrough());
        EXPECT_EQ(geometryText(g), c.written);
        EXPECT_EQ(geometryText(geometryFromText(geometryText(g))), c.written);
    }
}

TEST(MapGeometry, ConstructorsRefuseRangesThatDoNotFitThePositions)
{
    // Three doubles are not a whole number of positions.
    EXPECT_THROW(MapGeometry::lineString({1.0, 2.0, 3.0}), std::invalid_argument);
    // Part ends {1} cover one of the two positions.
    EXPECT_THROW(MapGeometry::multiLineString({0, 0, 1, 1}, {1}), std::invalid_argument);
    // Ends {2, 1, 3} go backwards and run past the three positions.
    EXPECT_THROW(MapGeometry::polygon({0, 0, 1, 1, 2, 2}, {2, 1, 3}), std::invalid_argument);
    // Polygon ends {1} cover only one of the two parts.
    EXPECT_THROW(MapGeometry::multiPolygon({0, 0, 1, 1}, {1, 2}, {1}), std::invalid_argument);
    // Polygon ends {0, 2} are accepted: an empty first polygon, then one holding both parts.
    EXPECT_NO_THROW(MapGeometry::multiPolygon({0, 0, 1, 1}, {1, 2}, {0, 2}));
    EXPECT_NO_THROW(MapGeometry::multiLineString({}, {}));
}

TEST(MapGeometry, NonFiniteCoordinatesFailTheWrite)
{
    const MapGeometry g = MapGeometry::lineString({0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0});
    JsonWriter out;
    // A JSON number has no form for NaN, so the write fails with JsonWriteError.
    EXPECT_THROW(g.toJson(out), JsonWriteError);
}

TEST(MapGeometry, CopiesShareTheirStorageAndOutliveTheOriginal)
{
    std::optional<MapGeometry> copy;
    std::optional<MapGeometry> assigned;
    {
        const MapGeometry original = MapGeometry::multiLineString({0, 0, 1, 1, 2, 2}, {2, 3});
        copy.emplace(original);
        assigned.emplace(MapGeometry::point(7, 8));
        *assigned = original;
        // The copy points at the original's coordinate array, which must stay alive after the
        // original is gone.
        EXPECT_EQ(copy->coordinates().data(), original.coordinates().data());
    }
    for (const MapGeometry* g : {&*copy, &*assigned}) {
        EXPECT_EQ(shape(*g), "[2,1]");
        EXPECT_EQ(geometryText(*g), R"({"type":"MultiLineString","coordinates":[[[0.0,0.0],[1.0,1.0]],[[2.0,2.0]]]})");
    }
    // A lone point needs no storage beside the geometry; its copy holds its own position.
    const MapGeometry point = MapGeometry::point(1.5, -2.5);
    const MapGeometry pointCopy = point;
    EXPECT_NE(pointCopy.coordinates().data(), point.coordinates().data());
    EXPECT_EQ(geometryText(pointCopy), R"({"type":"Point","coordinates":[1.5,-2.5]})");
    // Holds every geometry to at most sixteen bytes.
    EXPECT_LE(sizeof(MapGeometry), 16u);
}

TEST(MapGeometry, ALonePointKeepsEveryBitOfItsNumbers)
{
    // Quiet and signalling NaNs of several payloads (among them those of the internal tag,
    // whatever it is), infinities, zeros of both signs and ordinary numbers, in x and in y.
    std::vector<double> numbers = {0.0, -0.0, 1.5, -2.5e300, std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::denorm_min()};
    // Each high word is joined with each low word; the one pattern equal to positive infinity is
    // skipped.
    for (const std::uint64_t high : {0x7FF00000ull, 0x7FF1B0C5ull, 0xFFF1B0C5ull, 0x7FF80000ull, 0x7FFFFFFFull}) {
        for (const std::uint64_t low : {0x0ull, 0x1ull, 0x105ull, 0xFFFFFFFFull}) {
            const std::uint64_t bits = high << 32 | low;
            if (bits == 0x7FF0000000000000ull)
                continue; // infinity, listed above
            double number;
            // memcpy moves the bits into a double without changing them.
            std::memcpy(&number, &bits, sizeof number);
            numbers.push_back(number);
        }
    }
    for (const double x : numbers) {
        for (const double y : numbers) {
            const MapGeometry made = MapGeometry::point(x, y);
            // The point as made, a copy of it, and one rebuilt by fromFlat from its coordinates
            // must all match.
            for (const MapGeometry& g : {made, MapGeometry(made), MapGeometry::fromFlat(MapGeometry::Type::Point,
                                                                                        made.coordinates())}) {
                ASSERT_EQ(g.type(), MapGeometry::Type::Point);
                ASSERT_EQ(g.positionCount(), 1u);
                ASSERT_EQ(g.partCount(), 1u);
                ASSERT_EQ(g.polygonCount(), 0u);
                ASSERT_FALSE(g.hasPassThrough());
                const double expected[2] = {x, y};
                // memcmp compares bits, because NaN never equals itself and -0.0 equals 0.0.
                ASSERT_EQ(std::memcmp(g.coordinates().data(), expected, sizeof expected), 0);
            }
        }
    }
    // A geometry moved from holds nothing.
    MapGeometry from = MapGeometry::point(1, 2);
    const MapGeometry to = std::move(from);
    // A moved-from geometry reports type Other with no positions or parts.
    EXPECT_EQ(from.type(), MapGeometry::Type::Other);
    EXPECT_EQ(from.positionCount(), 0u);
    EXPECT_EQ(from.partCount(), 0u);
    EXPECT_EQ(to.positionCount(), 1u);
}

TEST(MapGeometry, FlatArraysMakeWhatTheFactoriesMake)
{
    const std::vector<double> xy = {0, 0, 4, 0, 4, 4, 0, 0, 1, 1, 2, 1};
    const std::vector<std::uint32_t> ends = {4, 6};
    const std::vector<std::uint32_t> polygons = {1, 2};
    using T = MapGeometry::Type;
    // Each fromFlat call is paired with the factory it must match. fromFlat receives part and
    // polygon ends even where that factory takes none, as for MultiPoint and Polygon.
    const std::pair<MapGeometry, MapGeometry> cases[] = {
        {MapGeometry::fromFlat(T::Point, std::span(xy).first(2)), MapGeometry::point(0, 0)},
        {MapGeometry::fromFlat(T::MultiPoint, xy, ends), MapGeometry::multiPoint(xy)},
        {MapGeometry::fromFlat(T::LineString, {}), MapGeometry::lineString({})},
        {MapGeometry::fromFlat(T::MultiLineString, xy, ends), MapGeometry::multiLineString(xy, ends)},
        {MapGeometry::fromFlat(T::Polygon, xy, ends, polygons), MapGeometry::polygon(xy, ends)},
        {MapGeometry::fromFlat(T::MultiPolygon, xy, ends, polygons), MapGeometry::multiPolygon(xy, ends, polygons)},
        {MapGeometry::fromFlat(T::MultiPolygon, {}, {}, {}), MapGeometry::multiPolygon({}, {}, {})},
    };
    for (const auto& [flat, made] : cases) {
        SCOPED_TRACE(geometryText(made));
        EXPECT_EQ(flat.type(), made.type());
        EXPECT_EQ(shape(flat), shape(made));
        EXPECT_EQ(flat.polygonCount(), made.polygonCount());
        EXPECT_EQ(geometryText(flat), geometryText(made));
    }
    // A Point needs exactly one position, so six are refused. Other cannot be made from flat
    // arrays. Ends {4, 5} stop short of the six positions.
    EXPECT_THROW(MapGeometry::fromFlat(T::Point, xy), std::invalid_argument);
    EXPECT_THROW(MapGeometry::fromFlat(T::Other, {}), std::invalid_argument);
    EXPECT_THROW(MapGeometry::fromFlat(T::Polygon, xy, std::vector<std::uint32_t>{4, 5}), std::invalid_argument);
}

TEST(MapGeometry, VeryLargeGeometriesWriteTheTextTheyWritePartByPart)
{
    // Rings of uneven lengths, far more positions in all than one thread writes at a time.
    std::vector<double> xy;
    std::vector<std::uint32_t> partEnds;
    for (int ring = 0; ring < 900; ++ring) {
        // Ring lengths vary as 50 + (ring * 37) % 1400: ring 1 has 87 positions, and ring 38 has
        // 50 + 1406 % 1400 = 56.
        for (int i = 0; i < 50 + (ring * 37) % 1400; ++i) {
            xy.push_back(ring + i * 0.001);
            xy.push_back(-ring - i * 1e-7);
        }
        partEnds.push_back(std::uint32_t(xy.size() / 2));
    }
    // Polygon ends {1, 450, 450, 900} make a one-ring polygon, one of 449 rings, an empty polygon,
    // and one of 450 rings.
    const std::vector<std::uint32_t> polygonEnds = {1, 450, 450, 900};
    for (const MapGeometry::Type type : {MapGeometry::Type::Polygon, MapGeometry::Type::MultiPolygon}) {
        const MapGeometry geometry = MapGeometry::fromFlat(type, xy, partEnds, polygonEnds);
        JsonWriter expected;
        // The expected text is built number by number with the same writer, so only structure and
        // order can differ, never the form of a number.
        expected.beginObject().key("type").stringUtf8(MapGeometry::typeName(type)).key("coordinates").beginArray();
        for (std::size_t p = 0; p < geometry.polygonCount(); ++p) {
            // A Polygon has no brackets per polygon; its rings sit directly in coordinates.
            if (type == MapGeometry::Type::MultiPolygon)
                expected.beginArray();
            for (std::size_t k = geometry.polygonPartBegin(p); k < geometry.polygonPartEnd(p); ++k) {
                expected.beginArray();
                const std::span<const double> part = geometry.part(k);
                for (std::size_t i = 0; i < part.size(); i += 2)
                    expected.beginArray().number(part[i]).number(part[i + 1]).endArray();
                expected.endArray();
            }
            if (type == MapGeometry::Type::MultiPolygon)
                expected.endArray();
        }
        expected.endArray().endObject();
        EXPECT_EQ(test::geometryText(geometry), expected.text());
    }
}

TEST(MapGeometry, GeometriesMadeInAPoolHoldTheirPositionsAfterThePoolAndEachOtherAreGone)
{
    // Sizes that fill the pool's blocks one after another and leave room at their ends, one
    // too large for the pool, and a failed fill, whose room is given back.
    std::vector<std::size_t> positions = {3, 60'000, 60'000, 1, 70'000, 20'000, 50'000, 40'000};
    positions.insert(positions.end(), 15, 60'000);
    positions.push_back(300'000);
    // The values g * 1e6 + i * 0.5 are exact in a double for these sizes, so ASSERT_EQ can compare
    // them directly.
    const auto value = [](std::size_t g, std::size_t i) { return double(g) * 1e6 + double(i) * 0.5; };
    std::vector<MapGeometry> made;
    {
        MapGeometry::Pool pool;
        for (std::size_t g = 0; g < positions.size(); ++g) {
            // With more than one position, ends {1, n} split a geometry into a one-position part
            // and the rest; a single position gets ends {1}.
            const std::vector<std::uint32_t> ends = {1, std::uint32_t(positions[g])};
            made.push_back(MapGeometry::fromFilledFlat(
                MapGeometry::Type::MultiLineString, 2 * positions[g],
                [&](double* xy) {
                    for (std::size_t i = 0; i < 2 * positions[g]; ++i)
                        xy[i] = value(g, i);
                },
                positions[g] > 1 ? ends : std::vector<std::uint32_t>{1}, {}, &pool));
            // A filler that throws makes fromFilledFlat pass the exception on, and the loop then
            // goes on filling the same pool.
            EXPECT_THROW(
                MapGeometry::fromFilledFlat(
                    MapGeometry::Type::LineString, 4, [](double*) { throw std::runtime_error("no"); }, {}, {}, &pool),
                std::runtime_error);
        }
    }
    // Every other one dropped, and copies kept of the rest: the others stay whole.
    std::vector<MapGeometry> kept;
    // Copies of the even-indexed geometries are kept, and then every original is dropped, after
    // the pool itself is already gone.
    for (std::size_t g = 0; g < made.size(); g += 2)
        kept.push_back(made[g]);
    made.clear();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::size_t g = 2 * k;
        const std::span<const double> xy = kept[k].coordinates();
        // Each kept copy must still hold every value its filler wrote.
        ASSERT_EQ(xy.size(), 2 * positions[g]);
        for (std::size_t i = 0; i < xy.size(); ++i)
            ASSERT_EQ(xy[i], value(g, i)) << g << " " << i;
    }
}
