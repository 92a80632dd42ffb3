// Layers packed by the application's writer and decoded by the host's reader.
#include "native_map/native_map_stream_reader.h"
#include "services/map_projection.h"
#include "services/native_map_stream_writer.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;

namespace {

// Views the QByteArray's bytes as unsigned without copying them and decodes them.
NativeMapReadResult readBack(const QByteArray& stream)
{
    return NativeMapStreamReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size())));
}

// Positions of a random walk as a JSON list, `count` of them.
std::string walk(std::mt19937& random, int count, double originX, double originY, double step)
{
    // Each position adds a fresh delta in [-step, step] to both coordinates, so even the first
    // position is already off the origin, and after n positions the walk lies at most n × step
    // away.
    std::uniform_real_distribution<double> delta(-step, step);
    std::string text = "[";
    double x = originX, y = originY;
    for (int i = 0; i < count; ++i) {
        x += delta(random);
        y += delta(random);
        // std::to_string prints six decimals; the checks read the parsed feature, not these
        // doubles, so the rounding does not matter.
        text += (i ? ",[" : "[") + std::to_string(x) + "," + std::to_string(y) + "]";
    }
    return text + "]";
}

// Three layers of every geometry type, with empty parts and odd ids among them, in the
// coordinates of `originX`, `originY`.
std::vector<MapLayerSource> sampleLayers(double originX, double originY, double step, std::optional<QString> wkt)
{
    // Seed 7 on every call, so two calls draw the same counts and deltas, differing only in origin
    // and step.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> count(1, 6);
    // Every walk starts again from the origin.
    auto w = [&](int n) { return walk(random, n, originX, originY, step); };
    auto onePosition = [&] {
        // Strips the outer brackets of a one-position list, leaving the "[x,y]" that a Point
        // takes.
        const std::string list = w(1);
        return list.substr(1, list.size() - 2);
    };
    // Ten steps each way, while the longest walk is six, so every position lies inside; with step
    // 50 the extent is 499500..500500 by 3999500..4000500.
    const std::vector<double> extent{originX - 10 * step, originY - 10 * step, originX + 10 * step,
                                     originY + 10 * step};

    std::vector<MapFeaturePointer> points, lines, polygons;
    for (int i = 0; i < 30; ++i) {
        // Every seventh id is pushed past 32 bits and the rest are zero or negative; ids are
        // compared cut to 32 bits, so 7 × 2^32 + 7 reads back as 7 and -1 as 4294967295.
        const std::int64_t id = (i % 7 == 0) ? (std::int64_t(i) << 32) + i : -i;
        // Odd i gives a MultiPoint of one to six positions, even i a single Point.
        points.push_back(i % 2 ? featureFromJson(id, R"({"type":"MultiPoint","coordinates":)" + w(count(random)) + "}")
                               : featureFromJson(id, R"({"type":"Point","coordinates":)" + onePosition() + "}"));
        // Every third line is a MultiLineString whose first line is empty.
        lines.push_back(i % 3 ? featureFromJson(id, R"({"type":"LineString","coordinates":)" + w(count(random)) + "}")
                              : featureFromJson(id, R"({"type":"MultiLineString","coordinates":[[],)" +
                                                        w(count(random)) + "," + w(count(random)) + "]}"));
        // A Polygon carries a hole of 3 positions and an empty ring; a MultiPolygon has a
        // 5-position ring, then a polygon whose first ring is empty.
        polygons.push_back(
            i % 2 ? featureFromJson(id, R"({"type":"Polygon","coordinates":[)" + w(4) + "," + w(3) + ",[]]}")
                  : featureFromJson(id, R"({"type":"MultiPolygon","coordinates":[[)" + w(5) + "],[[]," + w(4) + "]]}"));
    }
    std::vector<MapLayerSource> layers;
    layers.push_back(layerOf(QStringLiteral("multipoint"), std::move(points), extent, wkt));
    layers.push_back(layerOf(QStringLiteral("line"), std::move(lines), extent, wkt));
    layers.push_back(layerOf(QStringLiteral("polygon"), std::move(polygons), extent, wkt));
    // Colours are written as #AARRGGBB and read back as 0xAARRGGBB.
    layers[0].style.strokeColor = QStringLiteral("#FF010203");
    layers[0].style.fillColor = QStringLiteral("#7F040506");
    layers[0].style.pointSize = 5.5;
    // Layer 1 is hidden, so visibility is checked both ways; the layers' unset widths and colours
    // keep their defaults.
    layers[1].visible = false;
    layers[1].style.strokeColor = QStringLiteral("#10A0B0C0");
    layers[1].style.strokeWidth = 3.25;
    layers[2].style.fillColor = QStringLiteral("#20D0E0F0");
    return layers;
}

// Checks that the decoded layers hold exactly the packed features, their parts and points
// (each through `project` and then relative to the stream's minimum corner).
template <typename Project>
void expectSameLayers(const std::vector<MapLayerSource>& layers, const NativeMapData& data, Project project)
{
    // One decoded layer per source layer, in the same order.
    ASSERT_EQ(data.layers.size(), layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const MapLayerSource& source = layers[l];
        const NativeMapLayer& layer = data.layers[l];
        EXPECT_EQ(layer.visible(), source.visible);
        ASSERT_EQ(layer.features().size(), source.features.size());
        for (std::size_t f = 0; f < source.features.size(); ++f) {
            const MapGeometry& geometry = source.features[f]->geometry();
            const NativeMapFeature& feature = layer.features()[f];
            EXPECT_EQ(feature.id, static_cast<std::uint32_t>(source.features[f]->id()));

            // Every non-empty line or ring is one figure; points are all the positions either way.
            std::vector<std::span<const double>> parts;
            // Empty parts are dropped, as they make no figure.
            for (std::size_t k = 0; k < geometry.partCount(); ++k) {
                if (!geometry.part(k).empty())
                    parts.push_back(geometry.part(k));
            }
            const MapGeometry::Type type = geometry.type();
            const bool dots = type == MapGeometry::Type::Point || type == MapGeometry::Type::MultiPoint;
            const bool line = type == MapGeometry::Type::LineString || type == MapGeometry::Type::MultiLineString;
            EXPECT_EQ(feature.geometryCode, dots ? 1u : line ? 2u : 3u) << "layer " << l << " feature " << f;
            // Dot features carry no figures.
            ASSERT_EQ(layer.figuresOf(feature).size(), dots ? 0 : parts.size());
            // coordinates() holds every position of all parts, so empty parts add nothing.
            const std::span<const double> xy = geometry.coordinates();
            const std::span<const NativeMapPoint> points = layer.pointsOf(feature);
            ASSERT_EQ(points.size(), xy.size() / 2);
            for (std::size_t i = 0; i < points.size(); ++i) {
                // Each position is projected and must equal the stored point exactly, once the
                // stream's origin is taken off.
                const ProjectedPoint p = project(source, xy[2 * i], xy[2 * i + 1]);
                EXPECT_EQ(points[i].x, p.x - data.extent.originX);
                EXPECT_EQ(points[i].y, p.y - data.extent.originY);
            }
            // Figures follow one another: figure k starts at the feature's first point plus the
            // points of the figures before it, so parts of 3 and 5 points start at firstPoint and
            // firstPoint + 3.
            std::size_t first = 0;
            for (std::size_t k = 0; !dots && k < parts.size(); ++k) {
                EXPECT_EQ(layer.pointsOf(layer.figuresOf(feature)[k]).size(), parts[k].size() / 2);
                EXPECT_EQ(layer.figuresOf(feature)[k].firstPoint, feature.firstPoint + first);
                first += parts[k].size() / 2;
            }
        }
    }
}

} // namespace

TEST(NativeMapRoundTrip, RawLayersReadBackWithTheirFeaturesPartsColoursAndExtent)
{
    // Step 50 gives an extent of 500000 ± 500 and 4000000 ± 500, hence the origin and size of 1000
    // checked below.
    const std::vector<MapLayerSource> layers = sampleLayers(500000, 4000000, 50, std::nullopt);
    // false: positions are packed as given, not projected.
    const NativeMapReadResult result = readBack(NativeMapStreamWriter::packLayers(layers, false));
    ASSERT_TRUE(result.ok());

    EXPECT_EQ(result.data.extent.originX, 500000 - 500);
    EXPECT_EQ(result.data.extent.originY, 4000000 - 500);
    EXPECT_EQ(result.data.extent.width, 1000);
    EXPECT_EQ(result.data.extent.height, 1000);

    const std::vector<NativeMapLayer>& read = result.data.layers;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].geometryCode(), 1u);
    EXPECT_EQ(read[0].strokeColor(), 0xFF010203u);
    EXPECT_EQ(read[0].fillColor(), 0x7F040506u);
    // Stroke width 2 and the third layer's stroke colour are defaults, as the sample layers leave
    // them unset.
    EXPECT_EQ(read[0].strokeWidth(), 2.0F);
    EXPECT_EQ(read[0].pointSize(), 5.5F);
    EXPECT_EQ(read[1].geometryCode(), 2u);
    EXPECT_EQ(read[1].strokeColor(), 0x10A0B0C0u);
    EXPECT_EQ(read[1].strokeWidth(), 3.25F);
    EXPECT_EQ(read[2].geometryCode(), 3u);
    EXPECT_EQ(read[2].strokeColor(), 0xFF2563EBu);
    EXPECT_EQ(read[2].fillColor(), 0x20D0E0F0u);

    // No projection, so the identity.
    expectSameLayers(layers, result.data, [](const MapLayerSource&, double x, double y) {
        return ProjectedPoint{x, y};
    });
}

TEST(NativeMapRoundTrip, WebMercatorLayersOfTwoCoordinateSystemsShareOneExtent)
{
    // Three layers in a UTM coordinate system around 500000, 4000000 and three with no WKT around
    // 33.0, 36.1, from the same walks at a smaller step.
    std::vector<MapLayerSource> layers =
        sampleLayers(500000, 4000000, 50, QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36N"])"));
    for (MapLayerSource& layer : sampleLayers(33.0, 36.1, 0.01, std::nullopt))
        layers.push_back(std::move(layer));
    // true: positions are projected for the basemap before packing.
    const NativeMapReadResult result = readBack(NativeMapStreamWriter::packLayers(layers, true));
    ASSERT_TRUE(result.ok());

    const std::array<double, 4> extent = NativeMapStreamWriter::combinedExtent(layers, true);
    EXPECT_EQ(result.data.extent.originX, extent[0]);
    EXPECT_EQ(result.data.extent.originY, extent[1]);
    // Both sets project into one narrow x range between 0.5 and 0.6, so a single extent covers all
    // six layers.
    EXPECT_GT(extent[0], 0.5);
    EXPECT_LT(extent[2], 0.6);

    // Each layer is projected with its own converter.
    expectSameLayers(layers, result.data, [](const MapLayerSource& layer, double x, double y) {
        return projectPointForBasemap(coordinateConverter(layer), x, y);
    });
}

TEST(NativeMapRoundTrip, LargeLayersWrittenInSlicesReadBackWhole)
{
    // 20,000 ten-point lines and one long line: large enough to be written by several threads.
    std::vector<MapFeaturePointer> features;
    // x climbs with the id and y cycles through 97 rows 10 units apart; the largest position,
    // 420008 by 4000969, and the long line's 479999 by 4001000 stay inside the 400000..480000 by
    // 4000000..4002000 extent.
    for (std::int64_t id = 0; id < 20'000; ++id) {
        std::vector<double> xy;
        for (int i = 0; i < 10; ++i) {
            xy.push_back(400000.0 + static_cast<double>(id) + i);
            xy.push_back(4000000.0 + static_cast<double>(id % 97) * 10 + i);
        }
        features.push_back(makeMapFeature(id, MapGeometry::lineString(std::move(xy)), MapAttributes()));
    }
    std::vector<double> longLine;
    for (int i = 0; i < 70'000; ++i) {
        longLine.push_back(410000.0 + i);
        longLine.push_back(4001000.0);
    }
    // Id -5 is compared cut to 32 bits, like the others.
    features.push_back(makeMapFeature(-5, MapGeometry::lineString(std::move(longLine)), MapAttributes()));
    std::vector<MapLayerSource> layers;
    layers.push_back(layerOf(QStringLiteral("line"), std::move(features), {400000, 4000000, 480000, 4002000},
                             QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36N"])")));

    // The single layer's converter, built once for both passes.
    const CoordinateConverter converter = coordinateConverter(layers[0]);
    // The same layers are packed both without and with projection, each checked against its
    // matching projection.
    for (const bool webMercator : {false, true}) {
        const NativeMapReadResult result = readBack(NativeMapStreamWriter::packLayers(layers, webMercator));
        ASSERT_TRUE(result.ok());
        expectSameLayers(layers, result.data, [&](const MapLayerSource&, double x, double y) {
            return webMercator ? projectPointForBasemap(converter, x, y) : ProjectedPoint{x, y};
        });
    }
}
