// Labels of real layers (points, lines, polygons from real shapefile sets, and place names
// in several scripts) painted in full mode at three zooms over a light
// and a dark basemap, kept as pictures to look at.
#include "screens/data_viewer/map/data_map_painter.h"
#include "screens/data_viewer/map/painter_map_canvas.h"

#include "map_view/layer_projection.h"
#include "support/real_shapefile_sets.h"
#include "support/viewer_layers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace formloom;
using formloom::test::realShapefileSets;
using formloom::test::viewerLayersOf;

namespace {

// One labelled set. Its name goes into the picture file names, field names the attribute whose
// values become labels, and style edits the labelled layer.
struct LabelGrab {
    const char* name;
    // A set of the fixture cache, or nothing for the place names over the world.
    const char* path;
    const char* field;
    bool webMercator;
    // Where the zoomed views are centred (in the extent's units).
    double centreX, centreY;
    std::function<void(MapLayerSource&)> style;
};

// Each grab is painted at each of these zooms. Zoom 1 is never panned.
const double kZooms[] = {1, 3, 8};

// Every grab and zoom is painted over both backgrounds: 6 grabs × 3 zooms × 2 themes gives 36
// saved pictures, each painted a second time for the check.
const struct {
    const char* name;
    QColor background;
} kThemes[] = {{"light", QColor(0xF8, 0xFA, 0xFC)}, {"dark", QColor(0x11, 0x18, 0x27)}};

// Capitals and cities named in their own scripts, at their longitude and latitude.
MapLayerSource placeNames()
{
    const struct {
        const char* name;
        double lon, lat;
    } places[] = {
        {"Москва", 37.62, 55.75}, {"Київ", 30.52, 50.45},   {"Αθήνα", 23.73, 37.98}, {"Zürich", 8.54, 47.37},
        {"København", 12.57, 55.68}, {"北京", 116.40, 39.90}, {"東京", 139.69, 35.69}, {"서울", 126.98, 37.57},
        {"上海", 121.47, 31.23},   {"São Paulo", -46.63, -23.55}, {"Reykjavík", -21.94, 64.15},
        {"Québec", -71.21, 46.81}, {"Sankt-Peterburg", 30.31, 59.94}, {"Новосибирск", 82.92, 55.03},
    };
    std::vector<MapFeaturePointer> features;
    // One attribute column, "name", shared by the attributes of every feature.
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    // The ids run from 1 in list order, because features.size() grows by one with each push.
    for (const auto& p : places)
        features.push_back(makeMapFeature(static_cast<std::int64_t>(features.size() + 1),
                                          MapGeometry::point(p.lon, p.lat),
                                          MapAttributes(names, {QString::fromUtf8(p.name)})));
    // The extent {-180, -60, 180, 75}, in longitude and latitude, holds every place listed, from
    // São Paulo at -23.55 up to Reykjavík at 64.15.
    MapLayerSource layer(QStringLiteral("places"), QStringLiteral("Places"), QString(), QStringLiteral("point"),
                         std::move(features), {QStringLiteral("name")}, {-180, -60, 180, 75}, std::nullopt);
    layer.style.fillColor = QStringLiteral("#DC2626");
    return layer;
}

// Each entry's fields are, in order: name, path, field, webMercator, centre and style. A null path
// selects the place names over the world.
const LabelGrab kGrabs[] = {
    {"points-baltim", kSpData "baltim.shp", "STATION", false, NAN, NAN,
     [](MapLayerSource& l) {
         l.style.pointSize = 7;
         l.style.fillColor = QStringLiteral("#7C3AED");
     }},
    {"polygons-nc", kSf "nc.shp", "NAME", false, -79.5, 35.6,
     [](MapLayerSource& l) {
         l.style.fillColor = QStringLiteral("#86EFAC");
         l.style.strokeColor = QStringLiteral("#166534");
         l.style.strokeWidth = 1;
     }},
    {"polygons-world", kSpData "world.shp", "name_long", true, 15, 50,
     [](MapLayerSource& l) { l.style.strokeWidth = 1; }},
    {"lines-storms", kSf "storms_xyz_feature.shp", "Track", true, -60, 30,
     [](MapLayerSource& l) {
         l.style.strokeColor = QStringLiteral("#DC2626");
         l.labels.textColor = QStringLiteral("#7F1D1D");
     }},
    {"polygons-olinda", kSf "olinda1.shp", "NM_BAIR", false, NAN, NAN,
     [](MapLayerSource& l) {
         l.style.fillColor = QStringLiteral("#FDE68A");
         l.style.strokeColor = QStringLiteral("#B45309");
         l.style.strokeWidth = 1;
         l.labels.fontSize = 11;
     }},
    {"points-place-names", nullptr, "name", true, 60, 45, [](MapLayerSource&) {}},
};

// Returns the set's one layer, or the world layer followed by the place names. The caller labels
// layers.back(), so in the second case only the places get labels.
std::vector<MapLayerSource> layersOf(const LabelGrab& grab, const QString& cache, const QDir& folder)
{
    if (grab.path)
        return viewerLayersOf(cache + "/" + grab.path, folder);
    // The place names over the world's countries.
    std::vector<MapLayerSource> layers = viewerLayersOf(cache + "/" kSpData "world.shp", folder);
    // Thinner outlines than the world grab in the painter test, so the place names stay readable
    // over the borders.
    layers[0].style.strokeWidth = 0.8;
    layers.push_back(placeNames());
    return layers;
}

// Each call builds fresh caches, so the frame with labels and the one without share nothing
// cached.
QImage paintFrame(std::span<const MapLayerSource> layers, const std::vector<double>& extent, double zoom,
                  QPointF pan, bool webMercator, QSizeF size, QColor background)
{
    ViewportFrameCache frames;
    LayerViewCaches layerCaches;
    PreparedGeometryCache prepared;
    DataMapPainter::Inputs in;
    in.layers = layers;
    in.extent = std::make_shared<const std::vector<double>>(extent);
    in.zoom = zoom;
    in.pan = pan;
    in.useWebMercator = webMercator;
    QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // The background fill stands in for the basemap's theme.
    picture.fill(background);
    QPainter painter(&picture);
    PainterMapCanvas canvas(painter);
    DataMapPainter(in, DataMapPainter::Context{frames, layerCaches, prepared}).paint(canvas, size);
    return picture;
}

} // namespace

TEST(RealLayerLabelGrabs, PointsLinesAndPolygonsAtThreeZooms)
{
    const std::optional<QString>& cache = realShapefileSets();
    if (!cache)
        GTEST_SKIP() << "the real shapefile sets could not be fetched from the Debian archive (offline?)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = QStringLiteral(FORMLOOM_TEST_OUTPUT "/labels");
    // The pictures are kept under FORMLOOM_TEST_OUTPUT/labels and named like
    // polygons-nc-z3-dark.png by the pattern below.
    QDir().mkpath(output);
    const QSizeF size(1000, 700);
    for (const LabelGrab& grab : kGrabs) {
        SCOPED_TRACE(grab.name);
        std::vector<MapLayerSource> layers = layersOf(grab, *cache, QDir(dir.path()));
        ASSERT_FALSE(layers.empty());
        // The labels go on the last layer: the only layer of a set, or the place names over the
        // world.
        MapLayerSource& labelled = layers.back();
        grab.style(labelled);
        labelled.labels.enabled = true;
        labelled.labels.field = QString::fromUtf8(grab.field);
        // The extent comes from the labelled layer. For Web Mercator grabs it is replaced by
        // onlineExtentForLayers over all the layers.
        std::vector<double> extent = labelled.extent;
        if (grab.webMercator) {
            const std::optional<std::vector<double>> online = onlineExtentForLayers(layers);
            ASSERT_TRUE(online);
            extent = *online;
        }
        for (const double zoom : kZooms) {
            QPointF pan;
            // Only zoomed views are centred. For polygons-nc at zoom 3, (-79.5, 35.6) is moved to
            // pixel (500, 350).
            if (zoom != 1 && !std::isnan(grab.centreX)) {
                const std::optional<CoordinateConverter> converter =
                    grab.webMercator ? layerCoordinateConverter(labelled) : std::nullopt;
                const DataMapTransform unpanned(size, extent, QPointF(), grab.webMercator, zoom, converter);
                pan = QPointF(size.width() / 2, size.height() / 2) - unpanned.point(grab.centreX, grab.centreY);
            }
            for (const auto& theme : kThemes) {
                const QImage picture =
                    paintFrame(layers, extent, zoom, pan, grab.webMercator, size, theme.background);
                const QString file = QStringLiteral("%1/%2-z%3-%4.png")
                                         .arg(output, QString::fromUtf8(grab.name))
                                         .arg(zoom)
                                         .arg(QString::fromUtf8(theme.name));
                ASSERT_TRUE(picture.save(file));
                // The labels show: the frame differs from the same frame without them.
                labelled.labels.enabled = false;
                EXPECT_NE(picture, paintFrame(layers, extent, zoom, pan, grab.webMercator, size, theme.background))
                    << "zoom " << zoom << " " << theme.name;
                // This must be switched back on, because the next theme and zoom reuse `layers`.
                labelled.labels.enabled = true;
            }
        }
    }
}
