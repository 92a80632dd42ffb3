// Settled frames drawn off the UI thread in strips: the same pixels as one pass, delivered
// into the frame cache, with requests that keep changing costing one frame in progress.
#include "screens/data_viewer/map/settled_frame_renderer.h"

#include "screens/data_viewer/map/map_painter_rig.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace formloom;
using namespace formloom::test;

namespace {

const QString kUtm33N = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 33N",AUTHORITY["EPSG","32633"]])");

// Small layers of every kind, with strokes crossing many strip edges: thick and thin
// lines, dashes, a polygon with a hole, translucent fills, points.
MapPainterRig mixedLayers()
{
    MapPainterRig rig;
    MapLayerSource& polygons = rig.addLayer(
        QStringLiteral("polygon"),
        {R"({"type":"Polygon","coordinates":[[[5,5],[60,8],[55,45],[8,40],[5,5]],[[20,20],[30,20],[30,30],[20,30],[20,20]]]})",
         R"({"type":"MultiPolygon","coordinates":[[[[50,2],[95,10],[70,48],[50,2]]]]})"});
    polygons.style.fillOpacity = 0.4;
    polygons.style.lineStyle = QStringLiteral("dashDot");
    MapLayerSource& lines = rig.addLayer(
        QStringLiteral("line"), {R"({"type":"LineString","coordinates":[[0,0],[33.3,49.7],[66.1,0.3],[99.9,49.9]]})",
                                 R"({"type":"LineString","coordinates":[[0,25.05],[100,24.93]]})"});
    lines.style.strokeWidth = 7.3;
    lines.style.opacity = 0.6;
    MapLayerSource& dashed =
        rig.addLayer(QStringLiteral("line"), {R"({"type":"LineString","coordinates":[[2,48],[98,3]]})"});
    dashed.style.lineStyle = QStringLiteral("dashed");
    dashed.style.strokeWidth = 1.3;
    MapLayerSource& points = rig.addLayer(QStringLiteral("point"), {R"({"type":"Point","coordinates":[40.13,30.71]})",
                                                                    R"({"type":"Point","coordinates":[0,50]})",
                                                                    R"({"type":"Point","coordinates":[77.7,12.3]})"});
    points.style.pointSize = 13;
    rig.size = QSizeF(517.5, 433.25);
    return rig;
}

MapPainterRig utmLayers()
{
    MapPainterRig rig;
    rig.layers.push_back(layerOf(
        QStringLiteral("line"),
        {featureFromJson(1,
                         R"({"type":"LineString","coordinates":[[500000,4000000],[510000,4010000],[520000,4000500]]})"),
         featureFromJson(
             2,
             R"({"type":"Polygon","coordinates":[[[505000,4002000],[515000,4002000],[510000,4009000],[505000,4002000]]]})")},
        {500000, 4000000, 520000, 4010000}, kUtm33N));
    rig.layers[0].style.strokeWidth = 4;
    const GeoPosition low = utmToWgs84(UtmDefinition{33, true}, 500000, 4000000);
    const GeoPosition high = utmToWgs84(UtmDefinition{33, true}, 520000, 4010000);
    rig.extent = std::make_shared<const std::vector<double>>(
        std::vector<double>{low.longitude, low.latitude, high.longitude, high.latitude});
    return rig;
}

bool samePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.format() == b.format() && a == b;
}

} // namespace

TEST(SettledFrameRenderer, StripsHoldThePixelsOfOnePass)
{
    const struct {
        const char* what;
        std::function<MapPainterRig()> make;
        double zoom;
        QPointF pan;
        bool webMercator;
    } views[] = {
        {"whole extent", mixedLayers, 1, QPointF(), false},
        {"zoomed and panned", mixedLayers, 3.7, QPointF(-123.4, 57.25), false},
        {"Web Mercator", utmLayers, 1.3, QPointF(10, -20), true},
    };
    for (const auto& v : views) {
        MapPainterRig rig = v.make();
        DataMapPainter::Inputs in = rig.inputs();
        in.zoom = v.zoom;
        in.pan = v.pan;
        in.useWebMercator = v.webMercator;
        const MapFrameContent content = rig.painter(in).frameContent(rig.size);
        const QImage whole = SettledFrameRenderer::render(content, {}, 1);
        ASSERT_EQ(whole.size(), QSize(std::ceil(rig.size.width()), std::ceil(rig.size.height()))) << v.what;
        // Something was drawn.
        EXPECT_NE(whole, QImage(whole.size(), whole.format()).copy()) << v.what;
        for (const std::size_t strips : {2, 7, 16, 433}) {
            EXPECT_TRUE(samePixels(SettledFrameRenderer::render(content, {}, strips), whole))
                << v.what << " in " << strips << " strips";
        }
    }
}

TEST(SettledFrameRenderer, OffTheUiThreadTheViewShowsWhatOnePaintWouldShow)
{
    MapPainterRig rig = mixedLayers();
    SettledFrameRenderer renderer(rig.frames);
    rig.renderer = &renderer;
    QSignalSpy ready(&renderer, &SettledFrameRenderer::frameReady);

    // The first paint cannot wait: it draws the quick vectors and asks for the frame.
    const RecordingMapCanvas waiting = rig.paint(rig.inputs());
    EXPECT_TRUE(waiting.drewGeometry());
    EXPECT_TRUE(waiting.of(CanvasCall::DrawImage).empty());
    ASSERT_TRUE(ready.wait(10000));
    ASSERT_EQ(ready.count(), 1);

    // The next paint shows the frame as it is, equal to the frame drawn in one pass.
    const RecordingMapCanvas shown = rig.paint(rig.inputs());
    EXPECT_FALSE(shown.drewGeometry());
    ASSERT_EQ(shown.of(CanvasCall::DrawImage).size(), 1u);
    const QImage synchronous = SettledFrameRenderer::render(rig.painter(rig.inputs()).frameContent(rig.size), {}, 1);
    EXPECT_TRUE(samePixels(rig.frames.image(), synchronous));

    // A pan after that: the old frame, moved, until the new one arrives.
    DataMapPainter::Inputs panned = rig.inputs();
    panned.pan = QPointF(25, 0);
    const RecordingMapCanvas moved = rig.paint(panned);
    ASSERT_EQ(moved.of(CanvasCall::DrawImage).size(), 1u);
    EXPECT_EQ(moved.of(CanvasCall::DrawImage)[0].rect, QRectF(25, 0, 518, 434));
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_TRUE(samePixels(rig.frames.image(),
                           SettledFrameRenderer::render(rig.painter(panned).frameContent(rig.size), {}, 1)));
}

TEST(SettledFrameRenderer, RequestsThatKeepChangingCostOneFrameInProgress)
{
    MapPainterRig rig = mixedLayers();
    SettledFrameRenderer renderer(rig.frames);
    QSignalSpy ready(&renderer, &SettledFrameRenderer::frameReady);
    auto contentAt = [&](double zoom) {
        DataMapPainter::Inputs in = rig.inputs();
        in.zoom = zoom;
        return std::make_shared<const MapFrameContent>(rig.painter(in).frameContent(rig.size));
    };
    // Asking again for the frame on its way starts nothing new.
    renderer.request(contentAt(1), {});
    renderer.request(contentAt(1), {});
    // Then three more views one after another: the first is dropped, the last waits.
    renderer.request(contentAt(1.1), {});
    renderer.request(contentAt(1.2), {});
    renderer.request(contentAt(1.3), {});
    while (renderer.busy())
        ASSERT_TRUE(ready.wait(10000) || !renderer.busy());
    EXPECT_EQ(rig.frames.identity().zoom, 1.3);
    EXPECT_LE(ready.count(), 2);
    EXPECT_TRUE(samePixels(rig.frames.image(), SettledFrameRenderer::render(*contentAt(1.3), {}, 1)));

    // A frame drawn directly reports its progress and stops once cancelled.
    Feedback feedback;
    SettledFrameRenderer::render(*contentAt(1.4), {}, 4, &feedback);
    EXPECT_EQ(feedback.progress(), 1.0);
    feedback.cancel();
    EXPECT_THROW(SettledFrameRenderer::render(*contentAt(1.4), {}, 4, &feedback), OperationCancelledError);

    // Cancelled, nothing arrives.
    const qint64 kept = rig.frames.image().cacheKey();
    renderer.request(contentAt(2), {});
    renderer.cancel();
    while (renderer.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(rig.frames.image().cacheKey(), kept);
}

TEST(SettledFrameRenderer, WithoutQuickDrawingTheLastFrameStandsInUntilTheNewOneArrives)
{
    MapPainterRig rig = mixedLayers();
    SettledFrameRenderer renderer(rig.frames);
    rig.renderer = &renderer;
    rig.quickDrawing = false;
    QSignalSpy ready(&renderer, &SettledFrameRenderer::frameReady);

    // Nothing to stand in yet: nothing is drawn here, the frame is asked for.
    const RecordingMapCanvas first = rig.paint(rig.inputs());
    EXPECT_FALSE(first.drewGeometry());
    EXPECT_TRUE(first.of(CanvasCall::DrawImage).empty());
    ASSERT_TRUE(ready.wait(10000));

    // A style edit during a gesture: the old frame, moved, and a new frame on its way.
    rig.layers[0].style.strokeColor = QStringLiteral("#FF0000");
    DataMapPainter::Inputs moving = rig.inputs();
    moving.interacting = true;
    moving.pan = QPointF(25, 0);
    const RecordingMapCanvas edited = rig.paint(moving);
    EXPECT_FALSE(edited.drewGeometry());
    ASSERT_EQ(edited.of(CanvasCall::DrawImage).size(), 1u);
    EXPECT_EQ(edited.of(CanvasCall::DrawImage)[0].rect, QRectF(25, 0, 518, 434));
    EXPECT_TRUE(renderer.busy());
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(rig.frames.identity().pan, QPointF(25, 0));

    // A frame of another extent does not stand in.
    rig.extent = std::make_shared<const std::vector<double>>(std::vector<double>{0, 0, 200, 100});
    const RecordingMapCanvas elsewhere = rig.paint(rig.inputs());
    EXPECT_TRUE(elsewhere.of(CanvasCall::DrawImage).empty());
    EXPECT_FALSE(elsewhere.drewGeometry());
    ASSERT_TRUE(ready.wait(10000));
}

namespace {

// A label pass that counts the strips drawing; the first strip holds on until released (or
// a bound passes), so a frame is surely in progress while the test tears the renderer down.
struct StripWatch {
    std::atomic<int> drawing{0};
    std::atomic<int> started{0};
    std::atomic<bool> released{false};
};

class WatchedLabelPass final : public MapLabelPass {
public:
    explicit WatchedLabelPass(StripWatch& watch) : watch_(watch)
    {
        ++watch_.drawing;
        if (watch_.started++ == 0) {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (!watch_.released && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~WatchedLabelPass() override { --watch_.drawing; }
    void beginPass(QSizeF) override {}
    void placeFeatureLabel(const LayerDrawSource&, std::size_t, const DataMapTransform&) override {}
    void placePointFeatureLabelAt(const LayerDrawSource&, std::size_t, QPointF) override {}
    void drawPlacedLabels(MapCanvas&) override {}
    void paintLabelsOnly(MapCanvas&, const MapFrameContent&) override {}

private:
    StripWatch& watch_;
};

} // namespace

TEST(SettledFrameRenderer, TeardownWaitsForTheStripsDrawingAndLaterRequestsStartNothing)
{
    MapPainterRig rig = mixedLayers();
    const auto content = std::make_shared<const MapFrameContent>(rig.painter(rig.inputs()).frameContent(rig.size));
    StripWatch watch;
    const MapLabelPassFactory labels = [&watch] { return std::make_unique<WatchedLabelPass>(watch); };
    {
        SettledFrameRenderer renderer(rig.frames);
        renderer.request(content, labels);
        ASSERT_TRUE(waitUntil([&] { return watch.started > 0; }));
    }
    // Gone: no strip draws any more, and none starts.
    EXPECT_EQ(watch.drawing.load(), 0);
    const int started = watch.started;
    watch.released = true;

    SettledFrameRenderer renderer(rig.frames);
    renderer.shutdown();
    renderer.request(content, labels);
    EXPECT_FALSE(renderer.busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.started.load(), started);
}
