/*
 * Checks the stream NativeMapStreamWriter packs for the native map view in two ways: byte for byte
 * against streams laid out by hand with Lcn1Bytes, and through the helpers the packer uses, called
 * one at a time. Those helpers cover colour parsing, geometry codes, the combined extent,
 * single-precision style numbers and the feature-count limit. Where a test reads values straight
 * from packed bytes, its offsets add up these sizes: a 44-byte header with its extent doubles at
 * bytes 8 to 39, a 28-byte layer record, a 12-byte feature record, and 4 bytes ahead of a point's
 * 16-byte coordinate pair.
 */
#include "services/native_map_stream_writer.h"

#include "host/native_map/lcn1_bytes.h"
#include "services/map_projection.h"
#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;
using formloom::test::Lcn1Bytes;

namespace {

// Non-finite inputs that drive the extent, colour and style rules into their fallback or overflow
// branches.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies the packed QByteArray into a byte vector, so whole streams can be compared with EXPECT_EQ
// and single bytes read with at().
std::vector<std::uint8_t> bytesOf(const QByteArray& stream)
{
    // The vector's range constructor needs pointers of its own element type, hence the cast from
    // constData's char pointer.
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.constData());
    return {data, data + stream.size()};
}

// With webMercator false the layers' own coordinates are written as they stand; with it true they
// are projected into the unit square, as the tests further down show.
std::vector<std::uint8_t> pack(const std::vector<MapLayerSource>& layers, bool webMercator = false)
{
    return bytesOf(NativeMapStreamWriter::packLayers(layers, webMercator));
}

// Reads a little-endian double. The byte at offset + 7 is shifted in first and ends as the most
// significant byte. Example: bytes 00 00 00 00 00 00 E8 3F give bits 0x3FE8000000000000, which is
// 0.75. at() throws on a stream too short rather than reading past its end.
double f64At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes.at(offset + static_cast<std::size_t>(i));
    return std::bit_cast<double>(bits);
}

// The header's extent in the order minimum x, minimum y, maximum x, maximum y, the same order
// header() takes its first four arguments in.
std::array<double, 4> headerExtent(const std::vector<std::uint8_t>& bytes)
{
    return {f64At(bytes, 8), f64At(bytes, 16), f64At(bytes, 24), f64At(bytes, 32)};
}

// Four layers whose features walk through the geometry codes, the part rules, the colour
// rules and the id truncation; the expected stream below is laid out by hand.
std::vector<MapLayerSource> mixedLayers()
{
    std::vector<MapLayerSource> layers;
    // Feature 2's coordinates are text, so it keeps code 1 and writes no part. Feature 3 loses the
    // "x" member and the third number of [2,3,9], leaving two one-point parts.
    layers.push_back(layerOf(QStringLiteral("point"),
                             {featureFromJson(1, R"({"type":"Point","coordinates":[1.5,2.5]})"),
                              featureFromJson(2, R"({"type":"Point","coordinates":"here"})"),
                              featureFromJson(3, R"({"type":"MultiPoint","coordinates":[[1,1],"x",[2,3,9]]})")},
                             {0, 0, 10, 10}));

    // Id 4294967297 is 2^32 + 1 and is written as 1, as only 32 bits reach the stream. The
    // LineString's one-number position and "a" leave it one empty part. The MultiLineString drops
    // its empty member and the bare 5. The collection takes the layer's code 2.
    MapLayerSource lines =
        layerOf(QStringLiteral("Line"),
                {featureFromJson(4294967297, R"({"type":"LineString","coordinates":[[1],"a"]})"),
                 featureFromJson(-1, R"({"type":"GeometryCollection","geometries":[]})"),
                 featureFromJson(6, R"({"type":"MultiLineString","coordinates":[[],[[0,0],[1,1]],5]})")},
                {-5, 2, 8, 20});
    // A hidden layer writes 0 in the visibility field of its record.
    lines.visible = false;
    lines.style.strokeColor = QStringLiteral("#80FF0000");
    // The spaces around the fill text are trimmed before the hex digits are read.
    lines.style.fillColor = QStringLiteral("  #00ff00 ");
    lines.style.opacity = 0.5;
    lines.style.fillOpacity = 0.5;
    // Both numbers go into the layer record as floats, 0.75 and 3.
    lines.style.strokeWidth = 0.75;
    lines.style.pointSize = 3;
    layers.push_back(std::move(lines));

    // The Polygon's empty inner ring is dropped, leaving one part. The MultiPolygon gives three
    // parts, one for each non-empty ring across its two polygons. The LineString in this polygon
    // layer keeps its own code 2.
    MapLayerSource polygons =
        layerOf(QStringLiteral("polygon"),
                {featureFromJson(7, R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[]]})"),
                 featureFromJson(8, R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],)"
                                    R"([[],[[2,2],[3,2],[3,3],[2,2]],[[2.5,2.5],[2.6,2.5],[2.5,2.6],[2.5,2.5]]]]})"),
                 featureFromJson(9, R"({"type":"LineString","coordinates":[[5,5],[6,6]]})")},
                {1, 1, 2});
    // Neither "red" nor a seven-digit text parses, so both colours take this polygon layer's
    // fallbacks, which differ from the colours the point layers carry.
    polygons.style.strokeColor = QStringLiteral("red");
    polygons.style.fillColor = QStringLiteral("#1234567");
    layers.push_back(std::move(polygons));

    // An empty type text gives code 0, and the empty extent adds nothing to the header.
    layers.push_back(layerOf(QString(),
                             {featureFromJson(10, R"({"type":"point","coordinates":[1,2]})"),
                              featureFromJson(11, R"({"coordinates":[1,2]})")},
                             {}));
    return layers;
}

Lcn1Bytes mixedLayersExpected()
{
    Lcn1Bytes s;
    // The third layer's extent has three numbers and the fourth's none: neither widens it.
    s.header(-5, 0, 10, 20, 4);

    // Record arguments as these expected streams use them: feature count, geometry code,
    // visibility, stroke ARGB, fill ARGB, stroke width, point size. Layers that set no style here
    // all carry these colours, 2 and 8.
    s.layer(3, 1, 1, 0xFF2563EB, 0xA693C5FD, 2.0F, 8.0F);
    // Feature arguments are id, geometry code and part count; each part() lists that part's
    // coordinate pairs.
    s.feature(1, 1, 1).part({{1.5, 2.5}});
    s.feature(2, 1, 0);
    s.feature(3, 1, 2).part({{1, 1}}).part({{2, 3}});

    // 0.5 × 255 = 127.5 rounds up; 0.25 × 255 = 63.75 gives 0x40; the eight-digit stroke keeps its alpha.
    s.layer(3, 2, 0, 0x80FF0000, 0x4000FF00, 0.75F, 3.0F);
    s.feature(1, 2, 1).part({});
    s.feature(-1, 2, 0);
    s.feature(6, 2, 1).part({{0, 0}, {1, 1}});

    // This layer's extent has three numbers, so the header keeps the widening of the first two
    // layers: min(0, -5) = -5, min(0, 2) = 0, max(10, 8) = 10, max(10, 20) = 20.
    s.layer(3, 3, 1, 0xFF176B2C, 0x4039A845, 2.0F, 8.0F);
    s.feature(7, 3, 1).part({{0, 0}, {4, 0}, {4, 4}, {0, 0}});
    s.feature(8, 3, 3)
        .part({{0, 0}, {1, 0}, {1, 1}, {0, 0}})
        .part({{2, 2}, {3, 2}, {3, 3}, {2, 2}})
        .part({{2.5, 2.5}, {2.6, 2.5}, {2.5, 2.6}, {2.5, 2.5}});
    // A feature's own LineString code 2 wins over its layer's 3.
    s.feature(9, 2, 1).part({{5, 5}, {6, 6}});

    // An unknown type text still names a code by its letters; no type at all takes the layer's 0.
    s.layer(2, 0, 1, 0xFF2563EB, 0xA693C5FD, 2.0F, 8.0F);
    s.feature(10, 1, 0);
    s.feature(11, 0, 0);
    return s;
}

} // namespace

TEST(NativeMapStreamWriter, PacksLayersByteForByte)
{
    // Covers the header, every layer record and every feature and part in one comparison.
    EXPECT_EQ(pack(mixedLayers()), mixedLayersExpected().bytes());
}

TEST(NativeMapStreamWriter, EmptyLayerListIsTheHeaderWithTheDefaultExtent)
{
    // With no layers, the raw packing writes the whole-world default extent and a layer count of
    // 0.
    Lcn1Bytes raw;
    raw.header(-180, -90, 180, 90, 0);
    EXPECT_EQ(pack({}, false), raw.bytes());
    // The projected packing falls back to the unit square instead.
    Lcn1Bytes webMercator;
    webMercator.header(0, 0, 1, 1, 0);
    EXPECT_EQ(pack({}, true), webMercator.bytes());
}

TEST(NativeMapStreamWriter, ParsesColoursWithTheAlphaRuleAndFallbacks)
{
    // A value no real colour case produces, so a case that reaches the fallback cannot pass by
    // chance.
    constexpr std::uint32_t fb = 0x12345678;
    struct Case {
        const char16_t* text;
        double alpha;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {u"#2563EB", 1.0, 0xFF2563EB},
        {u"#93C5FD", 0.65, 0xA693C5FD}, // 165.75 rounds to 166
        {u"#2563EB", 0.5, 0x802563EB},  // 127.5 rounds away from zero
        {u"#2563eb", 0.0, 0x002563EB},
        {u"#2563EB", -3.0, 0x002563EB}, // clamped to 0
        {u"#2563EB", 7.0, 0xFF2563EB},  // clamped to 1
        {u"#2563EB", kNaN, 0x002563EB},
        {u"#2563EB", kInf, 0xFF2563EB},
        {u"#11223344", 0.5, 0x11223344}, // eight digits keep their own alpha
        {u"00000000", 1.0, 0x00000000},
        {u"2563EB", 1.0, 0xFF2563EB}, // the "#" is optional
        {u" \t#2563EB\u00A0\n", 1.0, 0xFF2563EB},
        {u"25#63EB", 1.0, 0xFF2563EB}, // the first "#" goes wherever it stands
        {u"##2563EB", 1.0, fb},        // only the first
        {u"red", 1.0, fb},
        {u"#1234567", 1.0, fb},
        {u"#123456789", 1.0, fb},
        {u"#GG63EB", 1.0, fb},
        {u"#+25#63EB", 1.0, fb},
        {u"#-1234567", 1.0, fb},
        {u"#\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", 1.0, fb}, // full-width digits
        {u"", 1.0, fb},
        {u"#", 1.0, fb},
    };
    for (const Case& c : cases) {
        // fromUtf16 keeps the no-break space, the tab and the full-width digits as the single
        // characters the parser must judge.
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(NativeMapStreamWriter::parseArgb(text, fb, c.alpha), c.expected)
            << text.toStdString() << " alpha " << c.alpha;
    }
}

TEST(NativeMapStreamWriter, GeometryCodesFromTypeTexts)
{
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // Words are found anywhere in the text regardless of case: "POINTZ" gives 1, and "Polyline"
    // gives 2, not 3. With both "line" and "point" present, the point code wins.
    const Case cases[] = {
        {"point", 1},    {"MultiPoint", 1},         {"POINTZ", 1},           {"line", 2},
        {"Polyline", 2}, {"LineString", 2},         {"polygon", 3},          {"MultiPolygon", 3},
        {"", 0},         {"GeometryCollection", 0}, {"lines and points", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeMapStreamWriter::geometryTypeCode(QString::fromUtf8(c.text)), c.expected) << c.text;

    struct FeatureCase {
        const char* json;
        std::uint32_t layerCode;
        std::uint32_t expected;
    };
    // A recognised type string overrides the layer code. A collection, a type that is not a
    // string, or a geometry that is not an object keeps the layer's code.
    const FeatureCase features[] = {
        {R"({"type":"Point","coordinates":[0,0]})", 3, 1},
        {R"({"type":"MultiLineString","coordinates":[]})", 1, 2},
        {R"({"type":"MultiPolygon","coordinates":[]})", 2, 3},
        {R"({"type":"GeometryCollection","geometries":[]})", 2, 2},
        {R"({"type":"polyLINE","coordinates":[]})", 3, 2},
        {R"({"type":5,"coordinates":[0,0]})", 3, 3},
        {R"([1,2])", 1, 1},
    };
    for (const FeatureCase& c : features) {
        EXPECT_EQ(NativeMapStreamWriter::featureGeometryCode(formloom::test::geometryFromText(c.json), c.layerCode),
                  c.expected)
            << c.json;
    }
}

TEST(NativeMapStreamWriter, RawExtentWidensByEachLayersCornersAndFallsBackOnNonFiniteValues)
{
    using Extent = std::array<double, 4>;
    const Extent fallback{-180, -90, 180, 90};
    // Builds one featureless point layer per extent, so only the extents reach combinedExtent.
    auto extentOf = [](std::vector<std::vector<double>> extents) {
        std::vector<MapLayerSource> layers;
        for (auto& extent : extents)
            layers.push_back(layerOf(QStringLiteral("point"), {}, std::move(extent)));
        return NativeMapStreamWriter::combinedExtent(layers, false);
    };
    EXPECT_EQ(extentOf({{0, 0, 10, 10}, {-5, 2, 8, 20}}), (Extent{-5, 0, 10, 20}));
    // Numbers past the fourth are ignored, and a two-number extent adds nothing.
    EXPECT_EQ(extentOf({{0, 0, 10, 10, 99}, {1, 2}}), (Extent{0, 0, 10, 10}));
    // An inverted extent is passed on as it is; the host's reader deals with it.
    EXPECT_EQ(extentOf({{10, 10, 0, 0}}), (Extent{10, 10, 0, 0}));
    // With no layer giving four numbers, nothing has widened the extent, so the whole-world
    // fallback is returned.
    EXPECT_EQ(extentOf({{1, 2, 3}}), fallback);
    // One NaN in any layer, first or last, replaces the whole result with the fallback, not just
    // that layer's share.
    EXPECT_EQ(extentOf({{0, 0, 10, 10}, {kNaN, 0, 1, 1}}), fallback);
    EXPECT_EQ(extentOf({{kNaN, 0, 1, 1}, {0, 0, 10, 10}}), fallback);
    EXPECT_EQ(extentOf({{0, 0, kInf, 10}}), fallback);

    // The fallback reaches the header, and the features of every layer are still written.
    std::vector<MapLayerSource> layers;
    // The NaN makes the header fall back, yet the layer record and the point at (3, 4) are written
    // unchanged.
    layers.push_back(layerOf(QStringLiteral("point"), {featureFromJson(1, R"({"type":"Point","coordinates":[3,4]})")},
                             {0, kNaN, 1, 1}));
    Lcn1Bytes expected;
    expected.header(-180, -90, 180, 90, 1).layer(1, 1, 1, 0xFF2563EB, 0xA693C5FD, 2.0F, 8.0F);
    expected.feature(1, 1, 1).part({{3, 4}});
    EXPECT_EQ(pack(layers), expected.bytes());
}

TEST(NativeMapStreamWriter, WebMercatorExtentProjectsNineSamplesOfEachLayer)
{
    // Along a line of constant northing, UTM latitude peaks at the central meridian, so the
    // top side's midpoint lies north of both top corners.
    const QString utm31n = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 31N",AUTHORITY["EPSG","32631"]])");
    std::vector<MapLayerSource> layers;
    // A layer whose WKT names UTM zone 31 north, so its extent is treated as eastings and
    // northings.
    layers.push_back(layerOf(QStringLiteral("line"), {}, {400000, 5000000, 600000, 5500000}, utm31n));
    const std::array<double, 4> extent = NativeMapStreamWriter::combinedExtent(layers, true);

    const UtmDefinition zone{31, true};
    // Projects a point with a converter built independently of the packer, as the reference the
    // sampled extent must match.
    auto projected = [&](double easting, double northing) {
        return projectPointForBasemap(CoordinateConverter::utm(zone), easting, northing);
    };
    // The maximum y comes from the top side's midpoint at easting 500000, and it is strictly above
    // the top corner's.
    EXPECT_DOUBLE_EQ(extent[3], projected(500000, 5500000).y);
    EXPECT_GT(extent[3], projected(400000, 5500000).y);
    EXPECT_DOUBLE_EQ(extent[0], projected(400000, 5500000).x); // west is widest at the northern edge
    EXPECT_DOUBLE_EQ(extent[1], projected(400000, 5000000).y);
    // Every projected bound lies strictly inside the unit square.
    for (double value : extent) {
        EXPECT_GT(value, 0.0);
        EXPECT_LT(value, 1.0);
    }

    // A geographic layer and one with neither a geographic extent nor a zone, which the
    // packer takes as longitude and latitude.
    std::vector<MapLayerSource> geographic;
    geographic.push_back(layerOf(QStringLiteral("point"), {}, {0, 0, 90, 45}));
    geographic.push_back(layerOf(QStringLiteral("point"), {}, {-180, -10, 1000, 0}));
    const std::array<double, 4> both = NativeMapStreamWriter::combinedExtent(geographic, true);
    EXPECT_DOUBLE_EQ(both[0], 0.0);
    // The second layer's longitude 1000 is handed to webMercator as it stands for the maximum x.
    EXPECT_DOUBLE_EQ(both[1], webMercator(0, -10).y);
    EXPECT_DOUBLE_EQ(both[2], webMercator(1000, 0).x);
    EXPECT_DOUBLE_EQ(both[3], webMercator(0, 45).y);

    std::vector<MapLayerSource> broken;
    broken.push_back(layerOf(QStringLiteral("point"), {}, {0, 0, kNaN, 10}));
    // A non-finite bound in projected mode falls back to the unit square, not to the whole-world
    // extent.
    EXPECT_EQ(NativeMapStreamWriter::combinedExtent(broken, true), (std::array<double, 4>{0, 0, 1, 1}));
}

TEST(NativeMapStreamWriter, WebMercatorPointsGoThroughTheirLayersConverter)
{
    // A shorter WKT that names only zone 31N is still recognised, so this layer's points go
    // through the UTM converter.
    const QString utm31n = QStringLiteral(R"(PROJCS["WGS_1984_UTM_Zone_31N"])");
    std::vector<MapLayerSource> layers;
    // (500000, 0) in zone 31 north is longitude 3, latitude 0.
    layers.push_back(layerOf(QStringLiteral("point"),
                             {featureFromJson(1, R"({"type":"Point","coordinates":[500000,0]})")},
                             {400000, -1000, 600000, 1000}, utm31n));
    layers.push_back(layerOf(QStringLiteral("point"), {featureFromJson(2, R"({"type":"Point","coordinates":[90,0]})")},
                             {0, 0, 1000, 1000}));
    const std::vector<std::uint8_t> bytes = pack(layers, true);

    // First pair: past the header, the first layer record, the feature record and the 4 bytes
    // ahead of the pair.
    const std::size_t firstPoint = 44 + 28 + 12 + 4;
    // Easting 500000 at northing 0 is longitude 3, which maps to (3 + 180) / 360. Latitude 0 maps
    // to 0.5. Near rather than equal, as the UTM inverse is approximate.
    EXPECT_NEAR(f64At(bytes, firstPoint), 183.0 / 360.0, 1e-12);
    EXPECT_NEAR(f64At(bytes, firstPoint + 8), 0.5, 1e-12);
    // Skips the first pair, the second layer record, its feature record and the 4 bytes ahead of
    // the pair.
    const std::size_t secondPoint = firstPoint + 16 + 28 + 12 + 4;
    // The second layer has no zone, so (90, 0) is read as longitude and latitude: (90 + 180) / 360
    // = 0.75 exactly.
    EXPECT_DOUBLE_EQ(f64At(bytes, secondPoint), 0.75);
    EXPECT_DOUBLE_EQ(f64At(bytes, secondPoint + 8), 0.5);
    // The stream ends right after the last pair, with no trailer.
    EXPECT_EQ(bytes.size(), secondPoint + 16);

    const std::array<double, 4> extent = headerExtent(bytes);
    // The header carries exactly what combinedExtent returns for the same layers and mode.
    EXPECT_EQ(extent, NativeMapStreamWriter::combinedExtent(layers, true));
}

TEST(NativeMapStreamWriter, StyleNumbersBecomeSinglePrecisionWithoutOverflowing)
{
    std::vector<MapLayerSource> layers;
    layers.push_back(layerOf(QStringLiteral("point"), {}, {0, 0, 1, 1}));
    // Sets the first layer's style, packs it, and reads the two floats in native byte order from
    // offsets 16 and 20 of the first layer record.
    auto widthsOf = [&](double strokeWidth, double pointSize) {
        layers[0].style.strokeWidth = strokeWidth;
        layers[0].style.pointSize = pointSize;
        const std::vector<std::uint8_t> bytes = pack(layers);
        float width = 0, size = 0;
        std::memcpy(&width, &bytes.at(44 + 16), 4);
        std::memcpy(&size, &bytes.at(44 + 20), 4);
        return std::pair(width, size);
    };
    EXPECT_EQ(widthsOf(0.1, 2.5), std::pair(0.1F, 2.5F));
    // Doubles beyond float range become infinities of the same sign, not the largest finite float.
    EXPECT_EQ(widthsOf(1e300, -1e300),
              std::pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()));
    // NaN is kept as NaN, and 3.4028235e38 rounds to the largest finite float instead of
    // overflowing.
    const auto [nanWidth, size] = widthsOf(kNaN, 3.4028235e38);
    EXPECT_TRUE(std::isnan(nanWidth));
    EXPECT_EQ(size, std::numeric_limits<float>::max());
}

TEST(NativeMapStreamWriter, RefusesALayerWithMoreFeaturesThanTheRendererDraws)
{
    // One feature shared by every place of the list: a layer of 10,000,001 at little cost.
    const MapFeaturePointer one = test::featureFromJson(1, R"({"type":"Point","coordinates":[1,1]})");
    MapLayerSource layer =
        test::layerOf(QStringLiteral("point"), {one}, {1, 1, 1, 1});
    layer.name = QStringLiteral("Trees");
    // Exactly one more than the limit, the smallest count that must be refused.
    layer.features = MapFeatureList(std::vector<MapFeaturePointer>(NativeMapStreamWriter::kMaxFeatureCount + 1, one));
    try {
        NativeMapStreamWriter::packLayers(std::span(&layer, 1), false);
        ADD_FAILURE() << "packed";
    } catch (const NativeMapTooLargeError& error) {
        // The message names the layer in curly quotes, groups the count and the limit with commas,
        // and says the limit applies per layer.
        EXPECT_EQ(error.message(), QStringLiteral("The map cannot be drawn: the layer \u201CTrees\u201D holds "
                                                  "10,000,001 features, and the map shows at most 10,000,000 in "
                                                  "one layer."));
    }
    // Fewer features are no refusal.
    layer.features = MapFeatureList(std::vector<MapFeaturePointer>(3, one));
    // checkDrawable alone applies the same limit without packing anything.
    EXPECT_NO_THROW(NativeMapStreamWriter::checkDrawable(std::span(&layer, 1)));
}
