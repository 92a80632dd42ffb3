// The painter's modes and its frame cache: the selection highlight, the repaint test, the
// cached frame while interacting, and no new frame for a view that has not changed.
#include "screens/data_viewer/map/data_map_painter.h"

#include "screens/data_viewer/map/map_painter_rig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace formloom;
using namespace formloom::test;

namespace {

const QColor kAmber(0xFF, 0xC1, 0x07);

MapPainterRig rigWithLine()
{
    MapPainterRig rig;
    rig.addLayer(QStringLiteral("line"), {R"({"type":"LineString","coordinates":[[0,0],[50,25],[100,50]]})"});
    return rig;
}

} // namespace

TEST(DataMapPainter, SelectionHighlight)
{
    const struct {
        const char* what;
        const char* layerType;
        const char* geometry;
        double strokeWidth;
        double pointSize;
        bool visible;
        // Expected: rings of this radius (0: none), paths of these points.
        double ring;
        std::vector<std::vector<QPointF>> paths;
        bool closed;
        double width;
    } cases[] = {
        {"point of size 8", "point", R"({"type":"Point","coordinates":[50,25]})", 2, 8, true, 9, {}, false, 4},
        {"point of size 20", "point", R"({"type":"Point","coordinates":[50,25]})", 0.5, 20, true, 14, {}, false, 3},
        {"point of a hidden layer", "point", R"({"type":"Point","coordinates":[50,25]})", 2, 8, false, 9, {}, false, 4},
        {"line, points closer than 2.4 px left out, the last kept",
         "line",
         R"({"type":"LineString","coordinates":[[0,0],[0.1,0],[0.5,0],[0.55,0],[10,0]]})",
         2,
         8,
         true,
         0,
         {{rigPoint(0, 0), rigPoint(0.5, 0), rigPoint(10, 0)}},
         false,
         4},
        {"polygon rings closed through every position",
         "polygon",
         R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,0]],[[2,2],[2.1,2],[3,3]]]})",
         6,
         8,
         true,
         0,
         {{rigPoint(0, 0), rigPoint(10, 0), rigPoint(10, 10), rigPoint(0, 0)},
          {rigPoint(2, 2), rigPoint(2.1, 2), rigPoint(3, 3)}},
         true,
         8},
        {"unknown type", "line", R"({"type":"Curve","coordinates":[[0,0],[10,0]]})", 2, 8, true, 0, {}, false, 4},
    };
    for (const auto& c : cases) {
        MapPainterRig rig;
        MapLayerSource& layer = rig.addLayer(QString::fromUtf8(c.layerType), {c.geometry});
        layer.style.strokeWidth = c.strokeWidth;
        layer.style.pointSize = c.pointSize;
        layer.visible = c.visible;
        RecordingMapCanvas canvas;
        DataMapPainter::Inputs in = rig.inputs();
        in.selectedLayer = &rig.layers[0];
        in.selectedFeature = rig.layers[0].features[0];
        rig.painter(in).paintSelection(canvas, rig.size);
        const std::vector<CanvasCall> rings = canvas.of(CanvasCall::StrokeCircle);
        const std::vector<CanvasCall> paths = canvas.of(CanvasCall::StrokePath);
        ASSERT_EQ(rings.size(), c.ring > 0 ? 1u : 0u) << c.what;
        ASSERT_EQ(paths.size(), c.paths.size()) << c.what;
        for (const CanvasCall& ring : rings) {
            EXPECT_EQ(ring.radius, c.ring) << c.what;
            EXPECT_EQ(ring.centre, QPointF(420, 320)) << c.what;
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i].contours, std::vector<std::vector<QPointF>>{c.paths[i]}) << c.what;
            EXPECT_EQ(paths[i].closed, c.closed) << c.what;
        }
        for (const CanvasCall& call : canvas.calls) {
            if (call.kind == CanvasCall::StrokeCircle || call.kind == CanvasCall::StrokePath) {
                EXPECT_EQ(call.stroke.color, kAmber) << c.what;
                EXPECT_EQ(call.stroke.width, c.width) << c.what;
                EXPECT_EQ(call.stroke.cap, Qt::RoundCap);
                EXPECT_EQ(call.stroke.join, Qt::RoundJoin);
            }
        }
    }
}

TEST(DataMapPainter, RepaintTest)
{
    MapPainterRig rig = rigWithLine();
    std::vector<MapLayerSource> otherLayers = rig.layers;
    const MapFeaturePointer feature = rig.layers[0].features[0];
    const DataMapPainter::Inputs base = rig.inputs();
    const struct {
        const char* change;
        std::function<void(DataMapPainter::Inputs&)> apply;
        bool repaints;
    } cases[] = {
        {"nothing", [](auto&) {}, false},
        {"a new extent list of the same numbers",
         [](auto& in) { in.extent = std::make_shared<const std::vector<double>>(*in.extent); }, true},
        {"another layer list", [&](auto& in) { in.layers = otherLayers; }, true},
        {"zoom", [](auto& in) { in.zoom = 2; }, true},
        {"NaN zoom", [](auto& in) { in.zoom = NAN; }, true},
        {"pan", [](auto& in) { in.pan = QPointF(0, 1e-9); }, true},
        {"selected feature", [&](auto& in) { in.selectedFeature = feature; }, true},
        {"selected layer", [&](auto& in) { in.selectedLayer = &rig.layers[0]; }, true},
        {"display system", [](auto& in) { in.useWebMercator = true; }, true},
        {"interaction", [](auto& in) { in.interacting = true; }, true},
        {"mode", [](auto& in) { in.labelsOnly = true; }, true},
    };
    const DataMapPainter previous = rig.painter(base);
    for (const auto& c : cases) {
        DataMapPainter::Inputs in = base;
        c.apply(in);
        EXPECT_EQ(rig.painter(in).shouldRepaint(previous), c.repaints) << c.change;
    }
    // A NaN zoom never equals itself.
    DataMapPainter::Inputs nan = base;
    nan.zoom = NAN;
    EXPECT_TRUE(rig.painter(nan).shouldRepaint(rig.painter(nan)));
    // A style edit in place changes no input: only the new extent of the next build repaints.
    rig.layers[0].style.strokeColor = QStringLiteral("#FF0000");
    EXPECT_FALSE(rig.painter(base).shouldRepaint(previous));
}

TEST(DataMapPainter, CachedFrameWhileInteracting)
{
    MapPainterRig rig = rigWithLine();
    DataMapPainter::Inputs settled = rig.inputs();
    settled.zoom = 2;
    // Settled: the frame is drawn (here at once, without a renderer) and shown as an image.
    const RecordingMapCanvas first = rig.paint(settled);
    ASSERT_TRUE(rig.frames.hasImage());
    EXPECT_EQ(rig.frames.image().size(), QSize(840, 640));
    ASSERT_EQ(first.of(CanvasCall::DrawImage).size(), 1u);
    EXPECT_EQ(first.of(CanvasCall::DrawImage)[0].rect, QRectF(0, 0, 840, 640));
    EXPECT_FALSE(first.drewGeometry());

    const struct {
        const char* gesture;
        double zoom;
        QPointF pan;
        QSizeF size;
        QRectF target;
    } gestures[] = {
        {"pan of 30 px", 2, QPointF(30, 0), QSizeF(840, 640), QRectF(30, 0, 840, 640)},
        // Zoom 2 to 4 about the view's centre: the corner (minX, maxY) goes from (-380, -80)
        // to (-1180, -480), so the image is scaled by 2 and placed at (-1180 + 760, -480 + 160).
        {"zoom from 2 to 4", 4, QPointF(), QSizeF(840, 640), QRectF(-420, -320, 1680, 1280)},
        {"panel resize", 2, QPointF(), QSizeF(1000, 500), QRectF(0, 0, 1000, 500)},
    };
    const QImage cached = rig.frames.image();
    for (const auto& g : gestures) {
        DataMapPainter::Inputs in = settled;
        in.interacting = true;
        in.zoom = g.zoom;
        in.pan = g.pan;
        rig.size = g.size;
        const RecordingMapCanvas canvas = rig.paint(in);
        EXPECT_FALSE(canvas.drewGeometry()) << g.gesture;
        const std::vector<CanvasCall> images = canvas.of(CanvasCall::DrawImage);
        ASSERT_EQ(images.size(), 1u) << g.gesture;
        EXPECT_EQ(images[0].rect, g.target) << g.gesture;
        EXPECT_FALSE(images[0].smooth) << g.gesture;
        EXPECT_EQ(rig.frames.image().cacheKey(), cached.cacheKey()) << g.gesture << ": nothing recorded";
    }
    rig.size = QSizeF(840, 640);

    // A style edit during the gesture: the vectors are drawn directly, the cache untouched.
    rig.layers[0].style.strokeColor = QStringLiteral("#FF0000");
    DataMapPainter::Inputs moving = settled;
    moving.interacting = true;
    const RecordingMapCanvas direct = rig.paint(moving);
    EXPECT_TRUE(direct.of(CanvasCall::DrawImage).empty());
    ASSERT_EQ(direct.of(CanvasCall::StrokePath).size(), 1u);
    EXPECT_EQ(direct.of(CanvasCall::StrokePath)[0].stroke.color, QColor(255, 0, 0));
    EXPECT_EQ(rig.frames.image().cacheKey(), cached.cacheKey());

    // The interaction over: a fresh frame replaces the cached one.
    rig.paint(settled);
    EXPECT_NE(rig.frames.image().cacheKey(), cached.cacheKey());
    EXPECT_TRUE(rig.frames.canTransform(rig.frames.identity().signature, *rig.extent, false));
}

// A rebuild that changes nothing the frame shows (a new extent list of the same numbers,
// a new selection) shows the cached frame as it is, with the selection drawn over it.
TEST(DataMapPainter, UnchangedViewsShowTheCachedFrame)
{
    MapPainterRig rig = rigWithLine();
    rig.paint(rig.inputs());
    const qint64 frame = rig.frames.image().cacheKey();

    DataMapPainter::Inputs rebuilt = rig.inputs();
    rebuilt.extent = std::make_shared<const std::vector<double>>(*rig.extent);
    rebuilt.selectedLayer = &rig.layers[0];
    rebuilt.selectedFeature = rig.layers[0].features[0];
    const RecordingMapCanvas canvas = rig.paint(rebuilt);
    EXPECT_EQ(rig.frames.image().cacheKey(), frame);
    ASSERT_EQ(canvas.of(CanvasCall::DrawImage).size(), 1u);
    const std::vector<CanvasCall> strokes = canvas.of(CanvasCall::StrokePath);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].stroke.color, kAmber);

    // Each of these needs a new frame.
    const struct {
        const char* change;
        std::function<void(MapPainterRig&, DataMapPainter::Inputs&)> apply;
    } changes[] = {
        {"zoom", [](auto&, auto& in) { in.zoom = 1.5; }},
        {"pan", [](auto&, auto& in) { in.pan = QPointF(1, 0); }},
        {"size", [](auto& r, auto&) { r.size = QSizeF(800, 640); }},
        {"extent",
         [](auto&, auto& in) {
             in.extent = std::make_shared<const std::vector<double>>(std::vector<double>{0, 0, 100, 60});
         }},
        {"style", [](auto& r, auto&) { r.layers[0].style.fillOpacity = 0.2; }},
    };
    for (const auto& c : changes) {
        MapPainterRig fresh = rigWithLine();
        fresh.paint(fresh.inputs());
        const qint64 before = fresh.frames.image().cacheKey();
        DataMapPainter::Inputs in = fresh.inputs();
        c.apply(fresh, in);
        fresh.paint(in);
        EXPECT_NE(fresh.frames.image().cacheKey(), before) << c.change;
    }
}

// The same feature is drawn where the transform puts it before and after the view's width
// changes at the same zoom, also when the quick drawing reuses its prepared geometry.
TEST(DataMapPainter, ResizedViewsDrawFeaturesWhereTheTransformSays)
{
    MapPainterRig rig = rigWithLine();
    const MapGeometry& line = rig.layers[0].features[0]->geometry();
    DataMapPainter::Inputs in = rig.inputs();
    in.interacting = true; // no cached frame: the quick drawing, with prepared geometry
    // The height decides the scale (12) at each of these widths.
    for (const QSizeF size : {QSizeF(1400, 640), QSizeF(1600, 640), QSizeF(1810, 640)}) {
        rig.size = size;
        const RecordingMapCanvas canvas = rig.paint(in);
        const std::vector<CanvasCall> strokes = canvas.of(CanvasCall::StrokePath);
        ASSERT_EQ(strokes.size(), 1u);
        const DataMapTransform transform(size, *rig.extent, QPointF(), false, 1);
        for (std::size_t i = 0; i < line.positionCount(); ++i) {
            const QPointF wanted = transform.point(line.coordinates()[2 * i], line.coordinates()[2 * i + 1]);
            EXPECT_NEAR(strokes[0].contours[0][i].x(), wanted.x(), 1e-9) << size.width();
            EXPECT_NEAR(strokes[0].contours[0][i].y(), wanted.y(), 1e-9) << size.width();
        }
    }
    // All three widths share one prepared entry.
    EXPECT_EQ(rig.prepared.size(), 1u);
}
