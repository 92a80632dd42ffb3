// Real shapefile sets, each compiled, written as a package and read back as the Data Viewer
// reads it, painted in full mode over a blank basemap and kept as pictures to look at.
#include "screens/data_viewer/map/data_map_painter.h"
#include "screens/data_viewer/map/painter_map_canvas.h"
#include "screens/data_viewer/map_color.h"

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

// One shapefile set to paint and check. Its name also names the saved picture, its path is
// relative to the fixture cache, and style edits the set's single layer after it is read back.
struct Grab {
    const char* name;
    const char* path;
    // When set, the extent is replaced by the one onlineExtentForLayers gives and the view is
    // drawn in Web Mercator. Otherwise the layer's own extent is used.
    bool webMercator;
    std::function<void(MapLayerSource&)> style;
    // Zoom and a place to centre on (in the extent's units), and a feature to select (0: none).
    double zoom;
    double centreX, centreY;
    std::int64_t selected;
    // A place inside a feature whose fill shows there (NaN: no check).
    double insideX, insideY;
};

// Each entry's fields are, in order: name, path, webMercator, style, zoom, centre, selected and
// inside point. So `1, NAN, NAN, 27, 25, -29` means zoom 1, no pan, feature 27 selected, and a
// fill check at (25, -29).
const Grab kGrabs[] = {
    {"world-web-mercator", kSpData "world.shp", true, [](MapLayerSource&) {}, 1, NAN, NAN, 27, 25, -29},
    {"world-africa-dashdot", kSpData "world.shp", true,
     [](MapLayerSource& l) {
         l.style.lineStyle = QStringLiteral("dashDot");
         l.style.fillColor = QStringLiteral("#FDE68A");
         l.style.strokeColor = QStringLiteral("#B45309");
     },
     4, 20, 0, 26, 25, -29},
    {"ny8-utm-dashed", kSpData "NY8_utm18.shp", true,
     [](MapLayerSource& l) {
         l.style.lineStyle = QStringLiteral("dashed");
         l.style.strokeWidth = 1.2;
     },
     1, NAN, NAN, 140, NAN, NAN},
    {"nc-native", kSf "nc.shp", false,
     [](MapLayerSource& l) {
         l.style.fillColor = QStringLiteral("#86EFAC");
         l.style.strokeColor = QStringLiteral("#166534");
         l.style.opacity = 0.8;
     },
     1, NAN, NAN, 37, -78.6382, 35.7796},
    {"storms-dotted", kSf "storms_xyz.shp", true,
     [](MapLayerSource& l) {
         l.style.lineStyle = QStringLiteral("dotted");
         l.style.strokeWidth = 3;
         l.style.strokeColor = QStringLiteral("#DC2626");
     },
     1, NAN, NAN, 1, NAN, NAN},
    {"baltim-points", kSpData "baltim.shp", false,
     [](MapLayerSource& l) {
         l.style.pointSize = 7;
         l.style.fillColor = QStringLiteral("#7C3AED");
     },
     1, NAN, NAN, 1, NAN, NAN},
};

} // namespace

TEST(RealLayerGrabs, LayersOverABlankBasemap)
{
    // An empty optional means the sets are not at hand, so the whole test is skipped rather than
    // failed.
    const std::optional<QString>& cache = realShapefileSets();
    if (!cache)
        GTEST_SKIP() << "the real shapefile sets could not be fetched from the Debian archive (offline?)";
    // The packages are written into this folder, which is removed when `dir` goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = QStringLiteral(FORMLOOM_TEST_OUTPUT "/painter");
    // The pictures are kept under FORMLOOM_TEST_OUTPUT/painter, one per grab, so they can be
    // looked at after the run.
    QDir().mkpath(output);
    const QSizeF size(1000, 700);
    for (const Grab& grab : kGrabs) {
        SCOPED_TRACE(grab.name);
        std::vector<MapLayerSource> layers = viewerLayersOf(*cache + "/" + grab.path, QDir(dir.path()));
        // Exactly one layer is required, because the style, the extent and the selection all use
        // layers[0].
        ASSERT_EQ(layers.size(), 1u);
        grab.style(layers[0]);
        std::vector<double> extent = layers[0].extent;
        if (grab.webMercator) {
            const std::optional<std::vector<double>> online = onlineExtentForLayers(layers);
            ASSERT_TRUE(online);
            extent = *online;
        }
        // Fresh caches for each grab, so no frame or prepared geometry carries over from the
        // previous set.
        ViewportFrameCache frames;
        LayerViewCaches layerCaches;
        PreparedGeometryCache prepared;
        DataMapPainter::Inputs in;
        in.layers = layers;
        in.extent = std::make_shared<const std::vector<double>>(extent);
        in.zoom = grab.zoom;
        in.useWebMercator = grab.webMercator;
        if (!std::isnan(grab.centreX)) {
            // Pan so that the place comes to the view's centre.
            const DataMapTransform unpanned(size, extent, QPointF(), grab.webMercator, grab.zoom);
            in.pan = QPointF(size.width() / 2, size.height() / 2) - unpanned.point(grab.centreX, grab.centreY);
        }
        // The loop does not stop at the first match, so if ids repeat, the last matching feature
        // is the one selected.
        for (const MapFeaturePointer& feature : layers[0].features) {
            if (feature->id() == grab.selected) {
                in.selectedLayer = &layers[0];
                in.selectedFeature = feature;
            }
        }
        // This fails when no feature carries the grab's selected id.
        ASSERT_TRUE(in.selectedFeature);

        QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        // Unpainted pixels stay opaque white, which the fill check below assumes as the backdrop.
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            PainterMapCanvas canvas(painter);
            DataMapPainter(in, DataMapPainter::Context{frames, layerCaches, prepared}).paint(canvas, size);
        }
        ASSERT_TRUE(picture.save(output + QLatin1Char('/') + QString::fromUtf8(grab.name) + QStringLiteral(".png")));
        EXPECT_NE(picture, QImage(picture.size(), picture.format()).copy());
        if (!std::isnan(grab.insideX)) {
            // Inside the feature: the layer's fill over white, at its alpha.
            const std::optional<CoordinateConverter> converter =
                grab.webMercator ? layerCoordinateConverter(layers[0]) : std::nullopt;
            const DataMapTransform view(size, extent, in.pan, grab.webMercator, grab.zoom, converter);
            const QPoint at = view.point(grab.insideX, grab.insideY).toPoint();
            // The expected alpha is opacity times fillOpacity. For nc, opacity 0.8 with a
            // fillOpacity of 1 gives 0.8.
            const QColor fill =
                layerColor(layers[0].style.fillColor, layers[0].style.opacity * layers[0].style.fillOpacity);
            const QColor seen = picture.pixelColor(at);
            // Source-over on white. The red of #86EFAC, 134, at alpha 0.8 gives 134·0.8 + 255·0.2
            // = 158.2, and the pixel must be within 3 of that.
            auto over = [&](int channel) { return channel * fill.alphaF() + 255 * (1 - fill.alphaF()); };
            EXPECT_NEAR(seen.red(), over(fill.red()), 3);
            EXPECT_NEAR(seen.green(), over(fill.green()), 3);
            EXPECT_NEAR(seen.blue(), over(fill.blue()), 3);
        }
    }
}
