// The coordinates of a feature read in chunks against the geometry its parsed document gives,
// with chunks small enough that every list is cut many times, on one thread and on several.
#include "services/kvx/coordinate_split.h"

#include "core/parallel_for.h"
#include "services/display_simplification.h"
#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace formloom;

namespace {

// Runs every index in turn on the calling thread. onAllCores hands the same body to parallelFor,
// so each test runs the reader both ways.
void inOrder(std::size_t count, const std::function<void(std::size_t)>& body)
{
    for (std::size_t i = 0; i < count; ++i)
        body(i);
}

void onAllCores(std::size_t count, const std::function<void(std::size_t)>& body)
{
    parallelFor(count, body);
}

struct Case {
    const char* geometry;   // the feature's "geometry" text
    const char* attributes; // what follows it in the feature
    bool plain;             // read in chunks (else left to the whole read)
};

// The accepted cases mix spaces and line breaks, exponents, -0, empty lists and attribute strings
// holding brackets. The refused cases include positions with 2 and 3 values mixed, a nested
// position, a trailing or missing comma, leading zeros, a missing digit, a quoted number and
// 1e400, which is beyond double range. The rest are a one-value position, the wrong nesting for a
// Polygon, "coordinates" before "type", a Point and an unknown type.
const Case kCases[] = {
    {R"({"type":"LineString","coordinates":[ [0,0] , [1.5,2e3],
[-3,4.25E-2],[1,1],[2,0.5],[-0,7]]})",
     "", true},
    {R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0.5],[0,0]],[],[[2,2],[3,2],[3,3],[2,2.5]]]})", "",
     true},
    {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,1],[2,0],[0,0]]],[],[[[2,2],[3,3],[4,2]],[[5,5],[6,6],[7,5],[5.5,5.1]]]]})",
     R"(,"attributes":{"s":"[5,[6 ]]"})", true},
    {R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4],[5,7],[9,9]],[[3,4]],[]]})", "", true},
    {R"({"type":"MultiPoint","coordinates":[[1,2],[4,5],[9007199254740992,-1]]})", "", true},
    {R"({"type" : "LineString" , "coordinates" : [[1,2],[3,4]]})", "", true},
    {R"({"type":"LineString","coordinates":[]})", "", true},
    {R"({"type":"LineString","coordinates":[[-55.40502460018592,-29.597752728440252],[0.5,-0.25],[1.5, 2.5],[3.25,4.0e1],[179.99999999999997,-0.0],[1234.5,0.75],[0.1234567890123456,7.5]]})",
     "", true},
    {R"({"type":"Polygon","coordinates":[[[0.5,0.5],[1.5,0.5],[1.5,1.5],[0.5,0.5]],[[0.75,0.75],[1.25,0.75],[1.0,1.25]]]})",
     R"(,"attributes":{"s":"[0.5,0.5]"})", true},
    {R"({"type":"MultiPoint","coordinates":[[1,2,3],[4,5]]})", "", false},
    {R"({"type":"MultiPoint","coordinates":[[1,2],[9007199254740993,5]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],[[3,4]]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],[3,4],]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],[03,4]]})", "", false},
    {R"({"type":"LineString","coordinates":[[0.5,0.25],[0.5,0.25,0.125]]})", "", false},
    {R"({"type":"LineString","coordinates":[[0.5,0.25][1.5,2.5]]})", "", false},
    {R"({"type":"LineString","coordinates":[[0.5,0.25],[0.5,01.25]]})", "", false},
    {R"({"type":"LineString","coordinates":[[0.5,0.25],[0.5,.25]]})", "", false},
    {R"({"type":"LineString","coordinates":[[0.5,0.25],[0.5,0.25.5]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2][3,4]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],["3",4]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],[3,4],[1e400,2]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],[3,4],[1.,2]]})", "", false},
    {R"({"type":"LineString","coordinates":[[1,2],[3,4],[5]]})", "", false},
    {R"({"type":"Polygon","coordinates":[[1,2],[3,4]]})", "", false},
    {R"({"coordinates":[[1,2],[3,4]],"type":"LineString"})", "", false},
    {R"({"type":"Point","coordinates":[1,2]})", "", false},
    {R"({"type":"Circle","coordinates":[[1,2]]})", "", false},
};

// The feature text of a case: an id, the geometry, the rest.
std::string featureOf(const Case& c)
{
    // The id before the geometry keeps the coordinates' offsets from starting at 0.
    return std::string(R"({"id":7,"geometry":)") + c.geometry + c.attributes + "}";
}

} // namespace

TEST(CoordinateSplit, ReadsPlainCoordinatesCutAnywhereAsTheDocumentDoes)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.geometry);
        const std::string feature = featureOf(c);
        // Chunks of 1, 5 and 13 bytes cut every list many times. 1 << 20 is larger than every
        // feature, so that size takes the single-threaded readCoordinates path.
        for (const std::size_t chunk : {std::size_t(1), std::size_t(5), std::size_t(13), std::size_t(1) << 20}) {
            for (const LoopRunner& loop : {LoopRunner(inOrder), LoopRunner(onAllCores)}) {
                for (const std::optional<double> tolerance : {std::optional<double>(), std::optional<double>(0.3)}) {
                    // The largest chunk also on the caller's thread alone, into arrays kept.
                    CoordinateScratch scratch;
                    const std::optional<SplitCoordinates> split =
                        chunk > feature.size() ? readCoordinates(feature, tolerance, scratch)
                                               : readCoordinatesInParallel(feature, tolerance, loop, chunk);
                    // The reader must accept exactly the cases marked plain and refuse all others.
                    ASSERT_EQ(split.has_value(), c.plain) << chunk;
                    if (!split)
                        continue;
                    const MapGeometry expected = test::geometryFromText(c.geometry);
                    // A case marked plain must also parse without pass-through content.
                    EXPECT_FALSE(expected.hasPassThrough());
                    EXPECT_EQ(split->type, expected.type());
                    // With a tolerance, the chunked read must equal the simplified parse, so
                    // reading in chunks while simplifying matches simplifying after a full parse.
                    const MapGeometry shown =
                        tolerance ? simplifyGeometryForViewer(expected, *tolerance) : expected;
                    EXPECT_EQ(test::geometryText(split->geometry), test::geometryText(shown)) << chunk;
                    // The list's brackets: what lies between them is the coordinates' text.
                    const std::string geometry = c.geometry;
                    const std::size_t at = geometry.find("\"coordinates\"");
                    const std::size_t open = geometry.find('[', at);
                    // open and close are offsets into the feature text. The slice between them
                    // must match the geometry's text from the first '[' after "coordinates" to the
                    // last ']'. That works because every plain case ends its geometry with the
                    // coordinates list.
                    EXPECT_EQ(feature.substr(split->open, split->close + 1 - split->open),
                              geometry.substr(open, geometry.rfind(']') + 1 - open));
                }
            }
        }
    }
}

TEST(CoordinateSplit, ReadsCoordinatesArrivingInPiecesAsTheWholeTextDoes)
{
    // Each chunk cut as the text arrived is read at once, or, every other one, left to the
    // read of the whole text.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.geometry);
        const std::string feature = featureOf(c);
        for (const std::size_t chunk : {std::size_t(1), std::size_t(5), std::size_t(13)}) {
            for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
                for (const std::optional<double> tolerance : {std::optional<double>(), std::optional<double>(0.3)}) {
                    // The text reaches arriving as ever longer prefixes, piece bytes more each
                    // time, and the last prefix is the whole feature.
                    ArrivingCoordinates arriving(chunk);
                    bool now = true;
                    for (std::size_t size = 0; size < feature.size();) {
                        size = std::min(feature.size(), size + piece);
                        // arrive returns read tasks for the chunks it has cut. Every other task
                        // runs at once and the rest are never run; the toggle carries over from
                        // one call to the next.
                        for (const std::function<void()>& read :
                             arriving.arrive(std::string_view(feature).substr(0, size))) {
                            if (now)
                                read();
                            now = !now;
                        }
                    }
                    const std::optional<SplitCoordinates> whole =
                        readCoordinatesInParallel(feature, tolerance, onAllCores, chunk);
                    const std::optional<SplitCoordinates> split =
                        readCoordinatesInParallel(feature, tolerance, onAllCores, chunk, &arriving);
                    ASSERT_EQ(split.has_value(), whole.has_value()) << chunk << " " << piece;
                    if (!split)
                        continue;
                    EXPECT_EQ(split->type, whole->type);
                    EXPECT_EQ(split->open, whole->open);
                    EXPECT_EQ(split->close, whole->close);
                    EXPECT_EQ(test::geometryText(split->geometry), test::geometryText(whole->geometry));
                }
            }
        }
    }
}
