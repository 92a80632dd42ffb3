// The labels of a settled frame: drawn over every feature of every layer, as over the
// native texture; and which labels it places, their texts, looks, centres, turns and the
// rectangles they reserve, over small layers of every label kind, 13,000 random lines under
// polygons and points, and real shapefile sets. Each frame's placements are kept as a count
// and a digest of every number, so that a change to how the frame draws its labels shows
// at once if it moved, added or dropped a single one.
#include "screens/data_viewer/map/data_map_label_pass.h"
#include "screens/data_viewer/map/painter_map_canvas.h"

#include "map_view/layer_projection.h"
#include "screens/data_viewer/map/crowded_label_layer.h"
#include "screens/data_viewer/map/map_painter_rig.h"
#include "support/real_shapefile_sets.h"
#include "support/viewer_layers.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

using namespace formloom;
using namespace formloom::test;

namespace {

// FNV-1a over the bytes of every value added.
class Digest {
public:
    // Folds in each byte by XOR, then multiplies by the prime. Both the bytes and their order
    // change the result, so swapping two added values changes the digest.
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 0x100000001b3ull;
        }
    }
    // Hashes the double's raw bytes, so placements must match bit for bit. A centre that moves in
    // its last bit, or turns from 0.0 to -0.0, gives a different digest.
    void add(double v) { add(&v, sizeof v); }
    void add(const QString& text)
    {
        // Hashes the UTF-16 code units, then the length. The length marks where one text ends, so
        // adding "ab" then "c" differs from adding "a" then "bc".
        add(text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
        add(double(text.size()));
    }
    void add(const QColor& color)
    {
        // Hashes the colour as packed 32-bit ARGB, so alpha counts too: a translucent text colour
        // gives a different digest than the same colour opaque.
        const QRgb rgba = color.rgba();
        add(&rgba, sizeof rgba);
    }
    std::string hex() const
    {
        // Sixteen zero-padded hex digits plus the terminator fill the 17 chars, so every digest
        // has the same length and compares as plain text.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
        return text;
    }

private:
    // Starting state of the hash; a digest with nothing added returns this value as hex.
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// What one frame placed: the labels drawn on the canvas, the rectangles the pass reserved, the
// pass's own label count, and a digest over every drawn label followed by every reserved
// rectangle. Keeping three counts apart shows a gap between drawing and bookkeeping separately
// from a moved label.
struct Placements {
    std::size_t labels = 0;
    std::size_t rects = 0;
    int counted = 0;
    std::string digest;
};

// The labels of the settled frame of `in` in a view of `size`, as one pass places them.
Placements placementsOf(MapPainterRig& rig, DataMapPainter::Inputs in)
{
    // The pass is built with the application's font family and draws text sizes the digest
    // includes, so the expected digests depend on the font the test environment resolves.
    DataMapLabelPass pass(QGuiApplication::font().family());
    RecordingMapCanvas canvas;
    VectorPassOptions options;
    options.labels = true;
    options.labelPass = &pass;
    // Settles the frame for rig.size and paints only its vector content, labels on, into a
    // recording canvas that keeps each draw call instead of pixels.
    paintVectorContent(canvas, rig.painter(std::move(in)).frameContent(rig.size), options);
    Digest digest;
    Placements out;
    // Each drawn label adds its text, size, halo width, centre, angle and both colours in this
    // fixed order. Reordering these adds changes every expected digest.
    for (const CanvasCall& call : canvas.of(CanvasCall::DrawLabel)) {
        digest.add(call.text);
        digest.add(call.textSize.width());
        digest.add(call.textSize.height());
        digest.add(call.haloWidth);
        digest.add(call.centre.x());
        digest.add(call.centre.y());
        digest.add(call.angle);
        digest.add(call.color);
        digest.add(call.haloColor);
        ++out.labels;
    }
    // The pass's list of placed labels is what it draws.
    const std::vector<PlacedMapLabel>& placed = pass.placedLabels();
    // Compares placed and drawn labels pairwise. The loop stops at the shorter list, so a size
    // mismatch is reported above without reading past either end.
    const std::vector<CanvasCall> drawn = canvas.of(CanvasCall::DrawLabel);
    EXPECT_EQ(placed.size(), drawn.size());
    for (std::size_t i = 0; i < std::min(placed.size(), drawn.size()); ++i) {
        EXPECT_EQ(placed[i].text, drawn[i].text) << i;
        EXPECT_EQ(placed[i].centre.x(), drawn[i].centre.x()) << i;
        EXPECT_EQ(placed[i].centre.y(), drawn[i].centre.y()) << i;
        EXPECT_EQ(placed[i].angleRadians, drawn[i].angle) << i;
        // A placed label's reserved rectangle is checked only where the pass holds one at the same
        // index; the number of rectangles is compared through rects.
        if (i < pass.reservedRects().size()) {
            EXPECT_EQ(placed[i].reserved, pass.reservedRects()[i]) << i;
        }
    }
    // Rectangles are hashed after all labels, so the digest covers both what is drawn and the
    // space kept from later labels.
    for (const MapRect& r : pass.reservedRects()) {
        digest.add(r.left);
        digest.add(r.top);
        digest.add(r.right);
        digest.add(r.bottom);
        ++out.rects;
    }
    // Every expected table below gives the same number for labels, rects and counted, so any gap
    // between drawn, reserved and counted labels fails.
    out.counted = pass.labelCount();
    out.digest = digest.hex();
    return out;
}

// Compares field by field with the case name attached, so a failure shows whether a count changed
// or only a text, look or position.
void expectPlacements(const Placements& actual, const Placements& expected, const std::string& name)
{
    EXPECT_EQ(actual.labels, expected.labels) << name;
    EXPECT_EQ(actual.rects, expected.rects) << name;
    EXPECT_EQ(actual.counted, expected.counted) << name;
    EXPECT_EQ(actual.digest, expected.digest) << name;
}

// Turns the layer's labels on, reading them from `field`, and returns the same layer.
MapLayerSource& labelled(MapLayerSource& layer, const char* field = "name")
{
    layer.labels.enabled = true;
    layer.labels.field = QString::fromUtf8(field);
    return layer;
}

// A layer of features given as JSON geometry texts, each named by the text beside it.
MapLayerSource namedLayer(QString geometryType, std::vector<std::pair<const char*, QString>> features)
{
    // Ids are 1-based in the order given, because list.size() is read before each push. Each
    // feature has the one attribute "name".
    std::vector<MapFeaturePointer> list;
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    for (const auto& [geometry, name] : features)
        list.push_back(makeMapFeature(static_cast<std::int64_t>(list.size() + 1), geometryFromText(geometry),
                                      MapAttributes(names, {name})));
    // Every such layer gets the fixed extent 0,0 to 100,50, whatever its geometry.
    MapLayerSource layer = layerOf(std::move(geometryType), std::move(list), {0, 0, 100, 50});
    labelled(layer);
    return layer;
}

// `count` squares ("polygon") or points strewn over the extent, named "<prefix> <id>".
MapLayerSource strewnLayer(const QString& geometryType, std::size_t count, unsigned seed, const QString& prefix)
{
    // The fixed seed repeats the same features on each run. The uniform distributions are not
    // pinned by the C++ standard, though, so the expected digests assume this standard library.
    std::mt19937 random(seed);
    // x stays below 96 and y below 47, so a 4 by 3 square from (cx, cy) stays inside the 100 by 50
    // extent. For example, cx of 95.9 gives a right edge of 99.9.
    std::uniform_real_distribution<double> x(0.0, 96.0);
    std::uniform_real_distribution<double> y(0.0, 47.0);
    std::vector<MapFeaturePointer> features;
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    for (std::size_t id = 1; id <= count; ++id) {
        const double cx = x(random), cy = y(random);
        MapGeometry geometry = geometryType == QLatin1String("point")
                                   ? MapGeometry::point(cx, cy)
                                   : MapGeometry::polygon({cx, cy, cx + 4, cy, cx + 4, cy + 3, cx, cy + 3, cx, cy}, {5});
        features.push_back(makeMapFeature(std::int64_t(id), std::move(geometry),
                                          MapAttributes(names, {QStringLiteral("%1 %2").arg(prefix).arg(id)})));
    }
    MapLayerSource layer = layerOf(geometryType, std::move(features), {0, 0, 100, 50});
    labelled(layer);
    return layer;
}

// Copies the rig's inputs and changes only zoom and pan.
DataMapPainter::Inputs viewOf(const MapPainterRig& rig, double zoom, QPointF pan)
{
    DataMapPainter::Inputs in = rig.inputs();
    in.zoom = zoom;
    in.pan = pan;
    return in;
}

// The map of `in` painted as the map view paints it over a white view.
QImage paintedMap(MapPainterRig& rig, const DataMapPainter::Inputs& in, QImage picture = QImage())
{
    // A null picture means a fresh white view of rig.size. A given picture is painted over, which
    // lets the labels-only pass draw above features painted earlier.
    if (picture.isNull()) {
        picture = QImage(rig.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
    }
    QPainter painter(&picture);
    PainterMapCanvas canvas(painter);
    rig.painter(in).paint(canvas, rig.size);
    // Ends the painter so all drawing is in the picture before it is returned and compared.
    painter.end();
    return picture;
}

// The pixels where the two pictures differ by more than `tolerance` in some channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // Walks a's size, counting a pixel once if any of the four channels differs by more than the
    // tolerance. With tolerance 2, red 200 against 203 counts, and 200 against 202 does not.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(FrameLabelDrawing, NoLaterFeatureCrossesALabel)
{
    // A county labelled in its middle, then in the same layer a county whose fill and
    // outline run across that label, a dashed road over it and red dots on it in later layers.
    MapPainterRig rig;
    // Gives the rig a label pass factory so that its paint draws labels.
    rig.labels = makeMapLabelPassFactory();
    rig.size = QSizeF(480, 320);
    // The empty names leave the background and the third county unlabelled. The third county spans
    // x 51 to 90, so its fill and outline cross the middle of "Syracuse city", centred near (50,
    // 25).
    rig.layers.push_back(namedLayer(
        QStringLiteral("polygon"),
        {{R"({"type":"Polygon","coordinates":[[[0,0],[100,0],[100,50],[0,50],[0,0]]]})", QStringLiteral("")},
         {R"({"type":"Polygon","coordinates":[[[20,10],[80,10],[80,40],[20,40],[20,10]]]})",
          QStringLiteral("Syracuse city")},
         {R"({"type":"Polygon","coordinates":[[[51,15],[90,15],[90,35],[51,35],[51,15]]]})", QStringLiteral("")}}));
    MapLayerSource& counties = rig.layers.back();
    counties.labels.fontSize = 18;
    counties.style.strokeWidth = 3;
    counties.style.fillColor = QStringLiteral("#2563EB");
    rig.layers.push_back(namedLayer(QStringLiteral("line"),
                                    {{R"({"type":"LineString","coordinates":[[30,23],[70,27]]})", QStringLiteral("")}}));
    rig.layers.back().style.lineStyle = QStringLiteral("dashed");
    rig.layers.back().style.strokeWidth = 4;
    rig.layers.push_back(namedLayer(QStringLiteral("point"), {{R"({"type":"Point","coordinates":[42,25]})", QString()},
                                                              {R"({"type":"Point","coordinates":[58,25]})", QString()}}));
    rig.layers.back().style.fillColor = QStringLiteral("#DC2626");
    rig.layers.back().style.pointSize = 10;
    const DataMapPainter::Inputs in = viewOf(rig, 1, QPointF());
    const QImage full = paintedMap(rig, in);

    // What the native texture shows: the features without labels, then the labels over them.
    counties.labels.enabled = false;
    QImage overTexture = paintedMap(rig, in);
    counties.labels.enabled = true;
    DataMapPainter::Inputs labelsOnly = in;
    labelsOnly.labelsOnly = true;
    overTexture = paintedMap(rig, labelsOnly, overTexture);

    // The pictures are saved for inspection when the test fails.
    const QString output = QStringLiteral(FORMLOOM_TEST_OUTPUT "/labels");
    QDir().mkpath(output);
    full.save(output + "/label-over-later-features-full.png");
    overTexture.save(output + "/label-over-later-features-over-texture.png");
    counties.labels.enabled = false;
    // With labels off, the map must differ from the full frame in over 200 pixels. Without this
    // check, the equality below would also pass if no label were drawn.
    EXPECT_GT(differingPixels(full, paintedMap(rig, in), 8), 200) << "the label shows";
    // Equality within 2 per channel means the full frame looks like features first and labels
    // last, so no later feature is drawn over any part of the label.
    EXPECT_EQ(differingPixels(full, overTexture, 2), 0) << "the label is whole, above every feature";
}

TEST(FrameLabelPlacement, SmallLayersOfEveryLabelKindPlaceTheirLabelsAsBefore)
{
    MapPainterRig rig;
    // The cases include texts with spaces around them, numeric text, a triangle, a polygon inside
    // another, a vertical line, a line with a tiny part, a very short line, and points in a line
    // layer.
    rig.layers.push_back(namedLayer(
        QStringLiteral("polygon"),
        {{R"({"type":"Polygon","coordinates":[[[10,10],[30,10],[30,30],[10,30],[10,10]]]})", QStringLiteral(" Square ")},
         {R"({"type":"Polygon","coordinates":[[[60,10],[90,10],[90,40],[60,10]]]})", QStringLiteral("12.5")},
         {R"({"type":"Polygon","coordinates":[[[18,18],[24,18],[24,22],[18,22],[18,18]]]})", QStringLiteral("Inner")}}));
    rig.layers.push_back(namedLayer(
        QStringLiteral("line"),
        {{R"({"type":"LineString","coordinates":[[10,25],[90,25]]})", QStringLiteral("Flat")},
         {R"({"type":"LineString","coordinates":[[50,48],[50,30]]})", QStringLiteral("Down")},
         {R"({"type":"MultiLineString","coordinates":[[[1,1],[2,1]],[[10,5],[90,5]]]})", QStringLiteral("Parts")},
         {R"({"type":"LineString","coordinates":[[5,45],[6,45]]})", QStringLiteral("Too short")},
         {R"({"type":"LineString","coordinates":[[12,20],[28,20]]})", QStringLiteral("Across the square")},
         {R"({"type":"Point","coordinates":[80,40]})", QStringLiteral("Beside")},
         {R"({"type":"Point","coordinates":[81,40]})", QStringLiteral("Beside again")}}));
    rig.layers.back().labels.haloEnabled = false;
    // The last point's text is only spaces, one of them ideographic.
    rig.layers.push_back(namedLayer(QStringLiteral("point"),
                                    {{R"({"type":"Point","coordinates":[10,10]})", QStringLiteral("  Alpha  ")},
                                     {R"({"type":"Point","coordinates":[50,40]})", QStringLiteral("Beta")},
                                     {R"({"type":"Point","coordinates":[20,20]})", QStringLiteral("Gamma")},
                                     {R"({"type":"Point","coordinates":[80,20]})", QStringLiteral(" \u3000 ")}}));
    rig.layers.back().labels.textColor = QStringLiteral("#80DC2626");
    rig.layers.back().labels.haloWidth = 3;
    // At zoom 1 the 14 named features place 9 labels; the digest pins each one's text, look,
    // centre, turn and rectangle.
    expectPlacements(placementsOf(rig, viewOf(rig, 1, QPointF())), {9, 9, 9, "8455a95cc2cce2a0"}, "zoom 1");
    // Zoom 2.5 with a pan places only 5 labels.
    expectPlacements(placementsOf(rig, viewOf(rig, 2.5, QPointF(-300, 120))), {5, 5, 5, "79ebf618151467e1"}, "zoom 2.5");
}

TEST(FrameLabelPlacement, ThirteenThousandRandomLinesUnderPolygonsAndPointsPlaceTheirLabelsAsBefore)
{
    MapPainterRig rig;
    // Lines of every kind, some polygons among them.
    rig.layers.push_back(crowdedLayer(13000, 7, false));
    // Layer order is lines, then 400 squares, then 300 points, each with its own seed, so the
    // crowd of lines lies under the polygons and points.
    rig.layers.push_back(strewnLayer(QStringLiteral("polygon"), 400, 8, QStringLiteral("County")));
    rig.layers.push_back(strewnLayer(QStringLiteral("point"), 300, 9, QStringLiteral("Town")));
    expectPlacements(placementsOf(rig, viewOf(rig, 1, QPointF())), {157, 157, 157, "afd5d9a39f4b259e"}, "zoom 1");
    expectPlacements(placementsOf(rig, viewOf(rig, 4, QPointF(-900, 700))), {592, 592, 592, "7d40401e093d7067"}, "zoom 4");
    // Other texts and halos.
    for (MapLayerSource& layer : rig.layers) {
        layer.labels.fontSize = 15;
        layer.labels.haloWidth = 1;
    }
    rig.layers[0].labels.haloEnabled = false;
    expectPlacements(placementsOf(rig, viewOf(rig, 2, QPointF(-400, 200))), {290, 290, 290, "f8fd8401b2f421df"}, "zoom 2, larger");
}

TEST(FrameLabelPlacement, RealShapefileSetsPlaceTheirLabelsAsBefore)
{
    // Holds the directory of fetched shapefile sets, or nothing. When they are absent the test is
    // skipped rather than failed.
    const std::optional<QString>& cache = realShapefileSets();
    if (!cache)
        GTEST_SKIP() << "the real shapefile sets could not be fetched from the Debian archive (offline?)";
    // A scratch directory handed to viewerLayersOf; QTemporaryDir removes it when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each set gives a case name, a path under the cache, the label field, whether to view in web
    // Mercator, the zoom and the expected placements.
    const struct {
        const char* name;
        const char* path;
        const char* field;
        bool webMercator;
        double zoom;
        Placements expected;
    } sets[] = {
        {"nc counties", kSf "nc.shp", "NAME", false, 1, {36, 36, 36, "42cf2853227699f9"}},
        {"nc counties zoomed", kSf "nc.shp", "NAME", false, 3, {4, 4, 4, "602209b9bc40f701"}},
        {"baltim stations", kSpData "baltim.shp", "STATION", false, 1, {112, 112, 112, "0a5f47d9dee9f2f5"}},
        {"storm tracks", kSf "storms_xyz_feature.shp", "Track", true, 1, {41, 41, 41, "220e1c1481b34350"}},
        {"olinda quarters", kSf "olinda1.shp", "NM_BAIR", false, 2, {46, 46, 46, "4912648accdf4705"}},
    };
    for (const auto& set : sets) {
        // A fresh rig per set keeps layers and extent from carrying over between sets.
        MapPainterRig rig;
        rig.size = QSizeF(1000, 700);
        std::vector<MapLayerSource> layers = viewerLayersOf(*cache + "/" + set.path, QDir(dir.path()));
        ASSERT_FALSE(layers.empty()) << set.name;
        for (MapLayerSource& layer : layers)
            rig.layers.push_back(std::move(layer));
        // Only the last layer read is labelled.
        labelled(rig.layers.back(), set.field);
        std::vector<double> extent = rig.layers.back().extent;
        // Web Mercator sets use the extent onlineExtentForLayers gives for all layers instead of
        // the last layer's own extent.
        if (set.webMercator) {
            const std::optional<std::vector<double>> online = onlineExtentForLayers(rig.layers);
            ASSERT_TRUE(online) << set.name;
            extent = *online;
        }
        rig.extent = std::make_shared<const std::vector<double>>(extent);
        // The pan grows with zoom by half the 1000 by 700 view. Zoom 1 gives no pan, and zoom 3
        // gives (-1000, -700).
        DataMapPainter::Inputs in = viewOf(rig, set.zoom, QPointF(-(set.zoom - 1) * 500, -(set.zoom - 1) * 350));
        in.useWebMercator = set.webMercator;
        expectPlacements(placementsOf(rig, in), set.expected, set.name);
    }
}
