/*
 * Tests for the LCN1 stream reader. Each case builds or loads a byte stream, decodes it through
 * the local `read` wrapper, and checks the error code, the header extent and the decoded layers
 * with their features, points, figures and boxes. Streams come from the shared fixtures, which
 * carry their own expected error, or from `Lcn1Bytes` builders chained as header, layer, feature
 * and part, or written as raw `u32` words. `NativeMapExtent::fromHeader` is also tested directly
 * with broken header corners. The last test ties the fixtures byte for byte to the seed files of
 * the fuzz corpus, so changing a fixture means writing its seed again.
 */
#include "host/native_map/lcn1_fixtures.h"
#include "native_map/native_map_stream_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

using namespace formloom;
using namespace formloom::test;

namespace {

// Non-finite inputs for header corners and points; the float infinity is needed because box bounds
// are compared as floats.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// Short wrapper so each test decodes a span with one call.
NativeMapReadResult read(std::span<const std::uint8_t> bytes)
{
    return NativeMapStreamReader::read(bytes);
}

// The size is asserted first so that indexing `points[i]` below stays in range. A failed ASSERT
// here ends only this helper, and the test goes on. Each mismatch names its point index.
void expectPoints(std::span<const NativeMapPoint> points, std::initializer_list<NativeMapPoint> expected)
{
    ASSERT_EQ(points.size(), expected.size());
    size_t i = 0;
    for (const NativeMapPoint& want : expected) {
        EXPECT_EQ(points[i].x, want.x) << "point " << i;
        EXPECT_EQ(points[i].y, want.y) << "point " << i;
        ++i;
    }
}

// Compares all four bounds with exact float equality, so the expected values must be exactly the
// floats the reader stores.
void expectBox(const NativeMapBox& box, float minX, float minY, float maxX, float maxY)
{
    EXPECT_EQ(box.minX, minX);
    EXPECT_EQ(box.minY, minY);
    EXPECT_EQ(box.maxX, maxX);
    EXPECT_EQ(box.maxY, maxY);
}

} // namespace

// A fixture passes when its error matches `fixture.expected`. Any failed read must also leave no
// partly decoded layers behind.
TEST(NativeMapStreamReader, EveryFixtureGivesItsExpectedResult)
{
    for (const Lcn1Fixture& fixture : lcn1Fixtures()) {
        const NativeMapReadResult result = read(fixture.bytes);
        EXPECT_EQ(result.error, fixture.expected) << fixture.name;
        if (!result.ok()) {
            EXPECT_TRUE(result.data.layers.empty()) << fixture.name;
        }
    }
}

TEST(NativeMapStreamReader, LimitsAreInclusive)
{
    // A stream that declares 2048 empty layers decodes into all 2048 of them.
    EXPECT_EQ(read(emptyLayersStream(2048).span()).data.layers.size(), 2048U);

    // A million empty parts is the most a feature may have.
    for (const std::uint32_t parts : {1'000'000U, 1'000'001U}) {
        // Each `u32(0)` appended after `declaredParts` is one part of that feature. With a million
        // parts the stream decodes, and one more part gives TooManyParts.
        Lcn1Bytes s = declaredParts(parts);
        for (std::uint32_t i = 0; i < parts; ++i)
            s.u32(0);
        const NativeMapReadResult result = read(s.span());
        EXPECT_EQ(result.error, parts == 1'000'000U ? NativeMapReadError::None : NativeMapReadError::TooManyParts);
    }
}

TEST(NativeMapStreamReader, HeaderOnlyStreamLoadsWithItsExtent)
{
    Lcn1Bytes s;
    // The corners (10, 20) and (110, 220) give an origin of (10, 20), a width of 110 - 10 = 100
    // and a height of 220 - 20 = 200.
    s.header(10, 20, 110, 220, 0);
    const NativeMapReadResult result = read(s.span());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.data.layers.empty());
    EXPECT_EQ(result.data.extent.originX, 10);
    EXPECT_EQ(result.data.extent.originY, 20);
    EXPECT_EQ(result.data.extent.width, 100);
    EXPECT_EQ(result.data.extent.height, 200);
}

TEST(NativeMapStreamReader, EveryCutOfAValidStreamFailsAndTrailingBytesAreIgnored)
{
    const Lcn1Bytes whole = mixedLayersStream();
    // Every prefix of the stream, including length 0, must fail. Prefixes shorter than
    // `kHeaderSize` fail as HeaderTooShort, and every longer prefix fails as RunsPastEnd.
    for (size_t length = 0; length < whole.size(); ++length) {
        const NativeMapReadResult result = read(whole.first(length));
        EXPECT_EQ(result.error, length < NativeMapStreamReader::kHeaderSize ? NativeMapReadError::HeaderTooShort
                                                                            : NativeMapReadError::RunsPastEnd)
            << "cut at " << length;
    }
    ASSERT_TRUE(read(whole.span()).ok());
}

TEST(NativeMapStreamReader, DecodesStyleFeaturesPointsAndFigures)
{
    // The mixed stream holds three layers, read here in stream order: dots, lines and polygons.
    const NativeMapReadResult result = read(mixedLayersStream().span());
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.data.layers.size(), 3U);

    // Dots: every part's points go to the point list, no figures.
    const NativeMapLayer& dots = result.data.layers[0];
    EXPECT_TRUE(dots.visible());
    EXPECT_EQ(dots.geometryCode(), 1U);
    EXPECT_EQ(dots.strokeColor(), 0xFF176B2CU);
    EXPECT_EQ(dots.fillColor(), 0x4039A845U);
    EXPECT_EQ(dots.strokeWidth(), 2.0F);
    EXPECT_EQ(dots.pointSize(), 8.0F);
    ASSERT_EQ(dots.features().size(), 2U);
    const NativeMapFeature& dot = dots.features()[0];
    EXPECT_EQ(dot.id, 7U);
    EXPECT_EQ(dot.geometryCode, 1U);
    expectPoints(dots.pointsOf(dot), {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    EXPECT_TRUE(dots.figuresOf(dot).empty());
    expectBox(dot.box, 1, 1, 4, 4);
    EXPECT_EQ(dots.features()[1].id, 8U);
    EXPECT_EQ(dots.features()[1].pointCount, 0U);
    // The second dot feature has no points, and its box stays at all zeros.
    expectBox(dots.features()[1].box, 0, 0, 0, 0);

    // Lines: the visible flag 0 hides; the id's bits read unsigned; an empty part adds no
    // figure, a one-point part is a figure of its own.
    const NativeMapLayer& lines = result.data.layers[1];
    EXPECT_FALSE(lines.visible());
    EXPECT_EQ(lines.strokeColor(), 0x80FF0000U);
    const NativeMapFeature& line = lines.features()[0];
    EXPECT_EQ(line.id, 0xFFFFFFFFU);
    ASSERT_EQ(lines.figuresOf(line).size(), 2U);
    expectPoints(lines.pointsOf(lines.figuresOf(line)[0]), {{10, 10}});
    expectPoints(lines.pointsOf(lines.figuresOf(line)[1]), {{20, 20}, {30, 25}, {40, 20}});
    // The box spans both figures: x runs from 10 to 40 and y from 10 to 25.
    expectBox(line.box, 10, 10, 40, 25);

    // Polygons: each ring a figure of the one feature (a non-zero visible value shows).
    const NativeMapLayer& polygons = result.data.layers[2];
    EXPECT_TRUE(polygons.visible());
    const NativeMapFeature& polygon = polygons.features()[0];
    ASSERT_EQ(polygons.figuresOf(polygon).size(), 2U);
    EXPECT_EQ(polygons.pointsOf(polygons.figuresOf(polygon)[0]).size(), 5U);
    // The second ring returns to (60, 60) and lies inside the 50 to 90 box.
    expectPoints(polygons.pointsOf(polygons.figuresOf(polygon)[1]), {{60, 60}, {80, 60}, {80, 80}, {60, 60}});
    expectBox(polygon.box, 50, 50, 90, 90);
}

TEST(NativeMapStreamReader, SubtractsTheOriginInDoublePrecision)
{
    // 1e8 + 0.125 has no float of its own; the offset from the origin does.
    Lcn1Bytes s;
    // Floats near 1e8 are 8 apart, so converting 1e8 + 0.125 to float before subtracting would
    // lose the fraction. Subtracting the origin 1e8 in double first leaves exactly 0.125, which a
    // float holds.
    s.header(1e8, -1e8, 1e8 + 10, -1e8 + 10, 1).layer(1, 1).feature(1, 1, 1).part({{1e8 + 0.125, -1e8 + 0.375}});
    const NativeMapReadResult result = read(s.span());
    ASSERT_TRUE(result.ok());
    expectPoints(result.data.layers[0].points(), {{0.125F, 0.375F}});
}

TEST(NativeMapStreamReader, BoxesKeepNaNOutAndResetWhenTheSmallestXIsNotFinite)
{
    const NativeMapReadResult result = read(boxEdgeCasesStream().span());
    ASSERT_TRUE(result.ok());
    const std::vector<NativeMapFeature>& features = result.data.layers[0].features();
    expectBox(features[0].box, 0, 0, 0, 0);         // no points
    expectBox(features[1].box, 25, 15, 35, 45);     // NaN never replaces a bound
    expectBox(features[2].box, 15, 15, kInfF, 15);  // +inf stays and keeps it off the grid
    expectBox(features[3].box, 0, 0, 0, 0);         // -inf as smallest x resets the box
    expectBox(features[4].box, 15, -kInfF, 15, 15); // -inf y stays
    // The second feature keeps all three of its points even though NaN is kept out of its bounds.
    EXPECT_EQ(features[1].pointCount, 3U);
}

TEST(NativeMapExtent, BrokenHeaderCornersGiveTheDegenerateSize)
{
    struct Case {
        const char* name;
        double minX, maxX;
        double origin, size;
    };
    // Each case gives a min and max, then the expected origin and size. A normal span gives max -
    // min, here 15 - (-5) = 20. An equal, inverted, too small or non-finite span falls back to a
    // size of 1e-12. A NaN or -inf minimum moves the origin to 0. When the span overflows, 1e308 -
    // (-1e308) becomes inf, so the size degenerates while the origin stays at -1e308.
    const Case cases[] = {
        {"normal", -5, 15, -5, 20},
        {"equal", 5, 5, 5, 1e-12},
        {"inverted", 10, 5, 10, 1e-12},
        {"tiny", 0, 1e-13, 0, 1e-12},
        {"NaN minimum", kNaN, 5, 0, 1e-12},
        {"NaN maximum", 5, kNaN, 5, 1e-12},
        {"infinite maximum", 5, kInf, 5, 1e-12},
        {"infinite minimum", -kInf, 5, 0, 1e-12},
        {"span overflows", -1e308, 1e308, -1e308, 1e-12},
    };
    for (const Case& c : cases) {
        // The other axis, 0 to 1, gives a size of 1. The second call swaps the axes to check that
        // y follows the same rules.
        const NativeMapExtent onX = NativeMapExtent::fromHeader(c.minX, 0, c.maxX, 1);
        EXPECT_EQ(onX.originX, c.origin) << c.name;
        EXPECT_EQ(onX.width, c.size) << c.name;
        EXPECT_EQ(onX.height, 1) << c.name;
        const NativeMapExtent onY = NativeMapExtent::fromHeader(0, c.minX, 1, c.maxX);
        EXPECT_EQ(onY.originY, c.origin) << c.name;
        EXPECT_EQ(onY.height, c.size) << c.name;
    }

    // Points of a stream whose minimum is NaN stay usable, measured from 0.
    Lcn1Bytes s;
    // Because of the NaN minimum x, the origin is 0, so the point (3, 4) comes through unchanged.
    s.header(kNaN, 0, 10, 10, 1).layer(1, 1).feature(1, 1, 1).part({{3, 4}});
    const NativeMapReadResult result = read(s.span());
    ASSERT_TRUE(result.ok());
    expectPoints(result.data.layers[0].points(), {{3, 4}});
    expectBox(result.data.layers[0].features()[0].box, 3, 4, 3, 4);
}

TEST(NativeMapStreamReader, SeedCorpusHoldsTheFixtures)
{
    // Set FORMLOOM_WRITE_LCN1_SEEDS=1 to write the seeds again after changing a fixture.
    const QString folder = fixturePath(QStringLiteral("../../fuzz/corpus/lcn1_reader"));
    // Only whether the variable exists is checked, not its value.
    const bool write = qEnvironmentVariableIsSet("FORMLOOM_WRITE_LCN1_SEEDS");
    if (write)
        QDir().mkpath(folder);
    for (const Lcn1Fixture& fixture : lcn1Fixtures()) {
        // Each seed file is named after its fixture and ends in `.lcn1`.
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(fixture.name) + QStringLiteral(".lcn1");
        const QByteArray bytes(reinterpret_cast<const char*>(fixture.bytes.data()),
                               static_cast<qsizetype>(fixture.bytes.size()));
        if (write) {
            ASSERT_TRUE(writeFile(path, bytes));
        }
        // The comparison also runs right after writing, so a write that stored other bytes still
        // fails.
        EXPECT_EQ(readFile(path), bytes) << fixture.name;
    }
}
