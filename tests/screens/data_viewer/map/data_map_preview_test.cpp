// The Data Viewer's map view on the offscreen platform, with packages made from shapefile
// sets, the host's native map plugin on an engine of its own with a recording renderer,
// and a tile layer that records what it is asked to show.
#include "screens/data_viewer/map/data_map_preview.h"

#include "map_view/data_map_transform.h"
#include "native_map/native_map_plugin.h"
#include "platform/engine/engine.h"
#include "platform/textures/texture_view.h"
#include "screens/data_viewer/map/basemap_button.h"
#include "screens/data_viewer/map/basemap_menu.h"
#include "screens/data_viewer/map/map_painter_view.h"
#include "services/native_map_renderer_service.h"
#include "support/generated_shapefile_set.h"
#include "support/real_shapefile_sets.h"
#include "support/recording_native_map_renderer.h"
#include "support/viewer_layers.h"
#include "support/window_input.h"
#include "widgets/native_map_texture.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>

using namespace formloom;

namespace {

// Upper bound for every qWaitFor in these tests; a wait ends as soon as its condition holds, so
// this only limits how long a failing check can hang.
constexpr int kWaitMs = 10000;
// Folder for the saved screenshots, joined at compile time from the FORMLOOM_TEST_OUTPUT macro; it
// is created with mkpath before each save.
const QString kGrabs = QStringLiteral(FORMLOOM_TEST_OUTPUT "/map_view");

QString fixture(const char* name)
{
    // For example, fixture("points_pyshp.shp") gives the file of that name in the shapefile folder
    // under FORMLOOM_FIXTURES.
    return QStringLiteral(FORMLOOM_FIXTURES "/shapefile/") + QString::fromUtf8(name);
}

// A tile layer that paints a plain grid and records every view it is asked for.
class FakeTileLayer final : public BasemapTileLayer {
public:
    // One entry per showView call, keeping its arguments as given; tests read the last entry to
    // see which basemap, extent and pan the view passed on.
    struct Shown {
        ViewerBasemap basemap;
        std::array<double, 4> extent;
        double zoom;
        QPointF pan;
    };

    // The grid widget gets the given parent, so Qt deletes it with that parent; log_ is a
    // reference, so the vector must outlive this layer (in Rig it is the member tiles).
    explicit FakeTileLayer(QWidget* parent, std::vector<Shown>& log) : widget_(new GridWidget(parent)), log_(log) {}

    QWidget* widget() override { return widget_; }
    void showView(ViewerBasemap basemap, const std::array<double, 4>& extent, double zoom, QPointF pan) override
    {
        // Each call appends, so the log grows with every view change; the drag check in the
        // basemap test compares its size before and after.
        log_.push_back({basemap, extent, zoom, pan});
        widget_->update();
    }

private:
    // Declares no Q_OBJECT, so its metaObject is QWidget's own; the last basemap test finds the
    // tile widget by that equality and by its full-view size.
    class GridWidget : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(0xE8, 0xEE, 0xE4));
            p.setPen(QColor(0xC8, 0xD2, 0xC0));
            // Lines every 64 px from 0 up to, not including, the edge: a width of 800 gives lines
            // at 0, 64, ..., 768, thirteen in all.
            for (int x = 0; x < width(); x += 64)
                p.drawLine(x, 0, x, height());
            for (int y = 0; y < height(); y += 64)
                p.drawLine(0, y, width(), y);
        }
    };

    QWidget* widget_;
    std::vector<Shown>& log_;
};

// One map view on an engine with the native map plugin, as the Data Viewer has it.
struct Rig {
    // The default 800 x 600 is what the tests' fixed points assume, such as the centre (400, 300)
    // and the corner tap at (790, 590). Members are built before this body runs, so engine and
    // renderers exist when the plugin is registered.
    explicit Rig(QSize size = {800, 600})
    {
        // The plugin gets the recording factory, so each renderer it makes is one the tests can
        // reach through renderers.last.
        NativeMapPlugin::RegisterWithEngine(&engine, renderers.factory());
        DataMapPreview::Services services;
        services.renderer = NativeMapRendererService::create(engine.messenger());
        services.textures = &engine.textureRegistrar();
        // Each tile layer the view builds logs into this rig's tiles vector through the captured
        // this.
        services.tiles = [this](QWidget* parent) { return std::make_unique<FakeTileLayer>(parent, tiles); };
        view = std::make_unique<DataMapPreview>(std::move(services));
        view->resize(size);
        // The view is shown and exposed before the first give(), so the first inputs reach a
        // visible widget.
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        give();
    }

    // The view never reads the rig's fields: tests change layers or selection and call give()
    // again to pass them on.
    void give()
    {
        DataMapPreview::Inputs in;
        in.layers = layers;
        in.selectedLayer = selectedLayer;
        in.selectedFeature = selectedFeature;
        // Every list handed over is appended, empty or not, so one tap can leave several entries;
        // the tap test expects two per tap.
        in.onHits = [this](const std::vector<FeatureHit>& found) { hits.push_back(found); };
        view->setInputs(std::move(in));
    }

    // Rebuilds the view's own mapping from the size, extent, display system, zoom and pan it
    // reports, so tests can turn map coordinates into screen points and back.
    DataMapTransform transform(double zoom, QPointF pan) const
    {
        // A converter is passed only in Web Mercator with at least one layer, and it is always
        // taken from the first layer.
        const std::optional<CoordinateConverter> converter =
            view->displayUsesWebMercator() && !layers.empty() ? layerCoordinateConverter(layers[0]) : std::nullopt;
        return DataMapTransform(view->size(), view->displayExtent(), pan, view->displayUsesWebMercator(), zoom,
                                converter);
    }
    DataMapTransform transform() const { return transform(view->zoom(), view->pan()); }

    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // timeout, with the failure recorded.
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isInteracting(); }, kWaitMs));
    }
    void waitBasemap(ViewerBasemap basemap)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->basemap() == basemap; }, kWaitMs));
    }

    void grab(const char* name)
    {
        QDir().mkpath(kGrabs);
        // The settled frame comes from a worker: give it the time to arrive.
        QTest::qWait(300);
        // The image format follows the suffix of the name, so every grab here is saved as PNG.
        view->grab().save(kGrabs + QStringLiteral("/") + QString::fromLatin1(name));
    }

    // Declared before view, so it is destroyed after it: members go in reverse order of
    // declaration.
    platform::Engine engine{platform::EngineProject{}};
    test::RecordingRenderers renderers;
    // Declared before view as well, so the tile layer's reference into it stays valid for the
    // view's whole life.
    std::vector<FakeTileLayer::Shown> tiles;
    std::vector<MapLayerSource> layers;
    // Points into this rig's layers vector; after layers is reassigned it must be set again before
    // give().
    const MapLayerSource* selectedLayer = nullptr;
    MapFeaturePointer selectedFeature;
    // One entry per onHits call, in the order they came.
    std::vector<std::vector<FeatureHit>> hits;
    std::unique_ptr<DataMapPreview> view;
    QTemporaryDir folder;
};

// An angleDelta of 120 is one wheel notch; pixelDelta stays empty for a mouse wheel and is set for
// a trackpad scroll.
void wheel(QWidget& target, QPointF at, QPoint angleDelta, QPoint pixelDelta = {})
{
    QWheelEvent event(at, target.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once, bypassing the event queue, so the view has handled the wheel
    // when this returns.
    QApplication::sendEvent(&target, &event);
}

void mouse(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // button is the one that caused the event, none for a move; buttons is the state after it, so
    // a release passes NoButton and a drag's moves pass LeftButton.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void drag(QWidget& target, std::vector<QPointF> path)
{
    // The press point is not moved to again: the loop starts at the second point. A one-point path
    // is a press and release on the same spot, a tap.
    mouse(target, QEvent::MouseButtonPress, path.front(), Qt::LeftButton);
    for (std::size_t i = 1; i < path.size(); ++i)
        mouse(target, QEvent::MouseMove, path[i], Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
}

std::vector<MapLayerSource> layersOf(const QString& shapefile, const QDir& folder)
{
    return test::viewerLayersOf(shapefile, folder);
}

// A generated UTM line set, optionally with a coordinate system that is neither UTM nor geographic.
QString generatedSet(const QDir& folder, bool unrecognised)
{
    // The base name is grid or utm; the .prj below takes the same base name, so the set is read
    // with that coordinate system.
    const QString shp = test::writeGeneratedLineSet(folder.path(), 300, 8,
                                                    unrecognised ? QStringLiteral("grid") : QStringLiteral("utm"));
    if (unrecognised) {
        QFile wkt(QStringLiteral(FORMLOOM_FIXTURES "/wkt/epsg2039_wkt1_gdal.wkt"));
        // EXPECT, not ASSERT: gtest's ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(wkt.open(QIODevice::ReadOnly));
        writeFileAtomically(folder.filePath(QStringLiteral("grid.prj")), wkt.readAll());
    }
    return shp;
}

// The first child of that class (dynamic_cast: not every widget class declares Q_OBJECT).
template <typename T>
T* child(const QWidget& view)
{
    // findChildren searches the whole tree below the view, and the first match in its order is
    // taken.
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(widget))
            return found;
    }
    // Tests use the null result to show a widget is gone, such as the texture once a basemap takes
    // over.
    return nullptr;
}

} // namespace

TEST(DataMapPreview, EmptyViewShowsTheNoticeAndTheBasemapButton)
{
    Rig rig;
    QLabel* notice = nullptr;
    // The loop keeps the last label with that text.
    for (QLabel* label : rig.view->findChildren<QLabel*>())
        if (label->text() == DataMapPreview::kEmptyNotice)
            notice = label;
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Add a Lumecarta .kvx package to begin."));

    auto* button = child<BasemapButton>(*rig.view);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("None"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Basemap"));
    EXPECT_EQ(button->geometry().top(), 12);
    // QRect::right() is left + width - 1, hence the + 1: the button's right edge is 12 px in from
    // the view's.
    EXPECT_EQ(button->geometry().right() + 1, rig.view->width() - 12);
    ASSERT_NE(child<NativeMapTexture>(*rig.view), nullptr);
    // The native renderer draws an empty map white.
    ASSERT_NE(rig.renderers.last, nullptr);
    // renderers.last is the renderer most recently made by the factory; its colour is set before a
    // frame is asked for, so the grab shows white.
    rig.renderers.last->color = qRgb(255, 255, 255);
    rig.renderers.last->requestFrame();
    rig.grab("empty.png");

    // With a basemap the whole world's tiles are shown instead of the notice.
    rig.view->selectBasemap(ViewerBasemap::openStreetMap);
    rig.waitBasemap(ViewerBasemap::openStreetMap);
    EXPECT_FALSE(notice->isVisible());
    ASSERT_FALSE(rig.tiles.empty());
    // With no layers the tiles asked for cover the world's extent.
    EXPECT_EQ(rig.tiles.back().extent, (std::array<double, 4>{-180, -85, 180, 85}));
}

TEST(DataMapPreview, WheelZoomsAboutThePointer)
{
    Rig rig;
    rig.layers = layersOf(fixture("points_pyshp.shp"), rig.folder.path());
    rig.give();
    const QPointF cursor(250, 200);
    // The projected point under the cursor before zooming; zooming about the pointer means it
    // still maps to the cursor afterwards.
    const QPointF under = rig.transform().projectedAtScreen(cursor);

    // One notch up, and a second one while the first animates, which is dropped.
    wheel(*rig.view, cursor, QPoint(0, 120));
    wheel(*rig.view, cursor, QPoint(0, 120));
    EXPECT_TRUE(rig.view->isInteracting());
    // From zoom 1, one notch gives 1.82, not 1.82 squared, which shows the second notch was
    // dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(rig.view->zoom() - 1.82) < 1e-9; }, kWaitMs));
    const QPointF after = rig.transform().projectedPoint(under);
    EXPECT_NEAR(after.x(), cursor.x(), 1e-6);
    EXPECT_NEAR(after.y(), cursor.y(), 1e-6);
    rig.waitIdle();
    // Still 1.82 once idle, so the dropped notch is not applied later either.
    EXPECT_NEAR(rig.view->zoom(), 1.82, 1e-9);

    // A trackpad scrolls by pixels: 10 upwards zooms in by e^0.34.
    wheel(*rig.view, cursor, QPoint(0, 12), QPoint(0, 10));
    // 10 pixels giving e^0.34 is 0.034 per pixel: from 1.82 the zoom goes to about 2.557.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(rig.view->zoom() - 1.82 * std::exp(0.34)) < 1e-9; }, kWaitMs));
    rig.waitIdle();

    // A notch down zooms out by 0.55, down to the floor of 0.5 and no further.
    for (int i = 0; i < 4; ++i) {
        const double before = rig.view->zoom();
        wheel(*rig.view, cursor, QPoint(0, -120));
        // From about 2.557: 1.406, 0.773, then 0.425 is lifted to 0.5, and the fourth notch leaves
        // 0.5 as it is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(rig.view->zoom() - std::max(before * 0.55, 0.5)) < 1e-9; },
                                    kWaitMs));
        rig.waitIdle();
    }
    EXPECT_DOUBLE_EQ(rig.view->zoom(), 0.5);
}

TEST(DataMapPreview, DragPansAndSendsTheViewportStraightToTheRenderer)
{
    Rig rig;
    rig.layers = layersOf(fixture("polygons_pyshp.shp"), rig.folder.path());
    rig.give();
    test::RecordingNativeMapRenderer* renderer = rig.renderers.last;
    ASSERT_NE(renderer, nullptr);
    // The drag starts only once the renderer holds the one layer, so the viewport checks do not
    // race the first load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->log().layerCount == 1; }, kWaitMs));

    mouse(*rig.view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    mouse(*rig.view, QEvent::MouseMove, QPointF(130, 100), Qt::LeftButton);
    mouse(*rig.view, QEvent::MouseMove, QPointF(160, 140), Qt::LeftButton);
    EXPECT_TRUE(rig.view->isInteracting());
    // The pan is the sum of the moves: 30 + 30 across, 0 + 40 down, and it is set while the events
    // are handled.
    EXPECT_EQ(rig.view->pan(), QPointF(60, 40));
    // The renderer follows during the drag, before any rebuild.
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->log().viewport.panX == 60; }, kWaitMs));
    EXPECT_EQ(renderer->log().viewport.panY, 40);
    // The labels over the texture are away while the map moves.
    const QList<MapPainterView*> painters = rig.view->findChildren<MapPainterView*>();
    // Both painter views are hidden during the drag; after it only the second is checked as shown
    // again.
    ASSERT_EQ(painters.size(), 2);
    EXPECT_FALSE(painters[0]->isVisible());
    EXPECT_FALSE(painters[1]->isVisible());
    mouse(*rig.view, QEvent::MouseButtonRelease, QPointF(160, 140), Qt::NoButton);
    rig.waitIdle();
    EXPECT_TRUE(painters[1]->isVisible());
    // A drag is no tap.
    EXPECT_TRUE(rig.hits.empty());

    // While a panel is resized the renderer keeps its size; the next move sends the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->log().viewport.width == 800; }, kWaitMs));
    // A copy of the current inputs, so only panelResizing changes and the layers and selection
    // stay.
    DataMapPreview::Inputs resizing = rig.view->inputs();
    resizing.panelResizing = true;
    rig.view->setInputs(resizing);
    rig.view->resize(700, 600);
    QTest::qWait(60);
    // The view is 700 wide after the 60 ms wait, yet the renderer still has 800.
    EXPECT_EQ(renderer->log().viewport.width, 800);
    EXPECT_FALSE(painters[1]->isVisible());
    resizing.panelResizing = false;
    rig.view->setInputs(resizing);
    // This 10 px drag is the next move, which sends the new width.
    drag(*rig.view, {QPointF(100, 100), QPointF(110, 100)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->log().viewport.width == 700; }, kWaitMs));
}

TEST(DataMapPreview, PinchZoomsWithTwoFingers)
{
    Rig rig;
    rig.layers = layersOf(fixture("polygons_pyshp.shp"), rig.folder.path());
    rig.give();
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    // The fingers start 100 px apart, centred on x = 400, the view's centre.
    QTest::touchEvent(rig.view.get(), device.get()).press(0, QPoint(350, 300)).press(1, QPoint(450, 300));
    for (int i = 1; i <= 10; ++i)
        QTest::touchEvent(rig.view.get(), device.get())
            .move(0, QPoint(350 - 5 * i, 300))
            .move(1, QPoint(450 + 5 * i, 300));
    EXPECT_TRUE(rig.view->isInteracting());
    QTest::touchEvent(rig.view.get(), device.get()).release(0, QPoint(300, 300)).release(1, QPoint(500, 300));
    // After ten moves of 5 px each way the fingers are at 300 and 500, 200 px apart, twice the
    // start: zoom 2. The midpoint stays at 400, so the pan stays zero.
    EXPECT_NEAR(rig.view->zoom(), 2.0, 1e-9);
    EXPECT_EQ(rig.view->pan(), QPointF());
    rig.waitIdle();

    // One finger drags.
    QTest::touchEvent(rig.view.get(), device.get()).press(0, QPoint(300, 300));
    QTest::touchEvent(rig.view.get(), device.get()).move(0, QPoint(340, 300));
    QTest::touchEvent(rig.view.get(), device.get()).release(0, QPoint(340, 300));
    // From the zero pan the pinch left, one finger moved 40 px gives a pan of (40, 0).
    EXPECT_EQ(rig.view->pan(), QPointF(40, 0));
    EXPECT_TRUE(rig.hits.empty());
}

TEST(DataMapPreview, FitsToAnExtentAndToFeatures)
{
    Rig rig;
    rig.layers = layersOf(fixture("polygons_pyshp.shp"), rig.folder.path());
    std::vector<MapLayerSource> points = layersOf(fixture("points_pyshp.shp"), rig.folder.path());
    rig.layers.push_back(points[0]);
    rig.give();
    const QPointF centre(400, 300);

    // The second polygon's square fills the view's width at padding 0.92.
    const std::vector<double> square{20, 0, 25, 5};
    rig.view->zoomToExtent(square, std::nullopt);
    // The square's middle, (22.5, 2.5), lands on the view's centre.
    const QPointF at = rig.transform().point(22.5, 2.5);
    EXPECT_NEAR(at.x(), centre.x(), 1e-6);
    EXPECT_NEAR(at.y(), centre.y(), 1e-6);
    EXPECT_GT(rig.view->zoom(), 1.0);
    // An extent larger than the layers' keeps zoom 1.
    rig.view->zoomToExtent(std::vector<double>{-100, -50, 100, 50}, std::nullopt);
    // Exactly 1.0, compared with EXPECT_EQ rather than within a tolerance.
    EXPECT_EQ(rig.view->zoom(), 1.0);

    // A polygon feature: its padded bounds in view, centred.
    rig.selectedLayer = &rig.layers[0];
    rig.give();
    rig.view->zoomToFeature(*rig.layers[0].features[0]);
    const DataMapTransform t = rig.transform();
    // (0, 0) and (10, 10) are opposite corners; the y axis is flipped on screen, so the low corner
    // sits at the larger y, hence the checks low.y <= 600 and high.y >= 0.
    const QPointF low = t.point(0, 0);
    const QPointF high = t.point(10, 10);
    EXPECT_NEAR((low.x() + high.x()) / 2, centre.x(), 1e-6);
    EXPECT_GE(low.x(), 0);
    EXPECT_LE(high.x(), 800);
    EXPECT_GE(high.y(), 0);
    EXPECT_LE(low.y(), 600);

    // A point feature: centred at the highest zoom (a million without basemap).
    rig.selectedLayer = &rig.layers[1];
    rig.give();
    rig.view->zoomToFeature(*rig.layers[1].features[0]);
    // A point has no size to fit, so the zoom goes to its highest value.
    EXPECT_EQ(rig.view->zoom(), 1'000'000.0);
    const QPointF point = rig.transform().point(1.5, 2.5);
    EXPECT_NEAR(point.x(), centre.x(), 1e-3);
    EXPECT_NEAR(point.y(), centre.y(), 1e-3);
    // At the highest zoom the wheel does not zoom further in.
    wheel(*rig.view, centre, QPoint(0, 120));
    // At the highest zoom the wheel starts no animation at all.
    EXPECT_FALSE(rig.view->isInteracting());

    rig.view->zoomToFullExtent();
    EXPECT_EQ(rig.view->zoom(), 1.0);
    // A full-extent fit resets the pan too, not only the zoom.
    EXPECT_EQ(rig.view->pan(), QPointF());
}

TEST(DataMapPreview, TapsHandTheHitsToTheScreen)
{
    Rig rig;
    rig.layers = layersOf(fixture("points_pyshp.shp"), rig.folder.path());
    rig.give();
    const MapFeaturePointer& target = rig.layers[0].features[2];
    const std::span<const double> xy = target->geometry().coordinates();
    // The third feature's screen position; the tap lands 2 px right of and 1 px below it, so the
    // match allows for a small miss.
    const QPointF at = rig.transform().point(xy[0], xy[1]);

    mouse(*rig.view, QEvent::MouseButtonPress, at + QPointF(2, 1), Qt::LeftButton);
    mouse(*rig.view, QEvent::MouseButtonRelease, at + QPointF(2, 1), Qt::NoButton);
    // Each tap hands over two lists, the first empty and the second with what was found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.hits.size() == 2; }, kWaitMs));
    EXPECT_TRUE(rig.hits[0].empty());
    ASSERT_FALSE(rig.hits[1].empty());
    EXPECT_EQ(rig.hits[1][0].feature, target);
    // layerIndex is the position in the inputs' layer list: the only layer is 0.
    EXPECT_EQ(rig.hits[1][0].layerIndex, 0u);

    // The screen selects it; the texture gets the selection, and a tap on empty map clears it.
    rig.selectedLayer = &rig.layers[0];
    rig.selectedFeature = rig.hits[1][0].feature;
    rig.give();
    test::RecordingNativeMapRenderer* renderer = rig.renderers.last;
    // After give() the renderer receives the selection as the feature's id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->log().selectedFeature == target->id(); }, kWaitMs));
    rig.hits.clear();
    // A point 10 px in from the bottom right corner, away from the features.
    mouse(*rig.view, QEvent::MouseButtonPress, QPointF(790, 590), Qt::LeftButton);
    mouse(*rig.view, QEvent::MouseButtonRelease, QPointF(790, 590), Qt::NoButton);
    // No wait this time: both lists are there by the time the release returns.
    ASSERT_EQ(rig.hits.size(), 2u);
    EXPECT_TRUE(rig.hits[0].empty());
    EXPECT_TRUE(rig.hits[1].empty());
}

TEST(DataMapPreview, TheBasemapMenuSwitchesBetweenTextureAndTiles)
{
    Rig rig;
    rig.layers = layersOf(fixture("polygons_pyshp.shp"), rig.folder.path());
    rig.give();
    auto* button = child<BasemapButton>(*rig.view);
    auto* menu = child<BasemapMenu>(*rig.view);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(menu, nullptr);

    test::clickOn(button);
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->current(), ViewerBasemap::none);
    // The menu opens below the button: its first row's top, in view coordinates, is below the
    // button's bottom.
    EXPECT_GT(menu->y() + menu->rowRect(ViewerBasemap::none).top(), button->geometry().bottom());
    rig.grab("basemap_menu.png");
    test::clickOn(menu, menu->rowRect(ViewerBasemap::openStreetMap).center());
    EXPECT_FALSE(menu->isOpen());
    rig.waitBasemap(ViewerBasemap::openStreetMap);

    // The tiles and the full painter take over from the texture; the credit names the providers.
    EXPECT_EQ(child<NativeMapTexture>(*rig.view), nullptr);
    ASSERT_FALSE(rig.tiles.empty());
    EXPECT_EQ(rig.tiles.back().basemap, ViewerBasemap::openStreetMap);
    EXPECT_TRUE(rig.view->displayUsesWebMercator());
    EXPECT_EQ(button->text(), QStringLiteral("OpenStreetMap"));
    // Takes the first visible label with a © sign and gives an empty string when there is none,
    // which the check after switching back to none relies on.
    auto credit = [&]() -> QString {
        for (QLabel* label : rig.view->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("©")))
                return label->text();
        return {};
    };
    EXPECT_TRUE(credit().contains(QStringLiteral("OpenStreetMap contributors")));
    rig.grab("openstreetmap_full_painter.png");

    // The tiles follow every change of the view.
    const std::size_t shown = rig.tiles.size();
    drag(*rig.view, {QPointF(300, 300), QPointF(320, 310)});
    EXPECT_GT(rig.tiles.size(), shown);
    // The last tile request holds the pan the view ended the drag with.
    EXPECT_EQ(rig.tiles.back().pan, rig.view->pan());
    rig.waitIdle();

    rig.view->selectBasemap(ViewerBasemap::esriHybrid);
    rig.waitBasemap(ViewerBasemap::esriHybrid);
    EXPECT_TRUE(credit().contains(QStringLiteral("labels")));
    test::clickOn(button);
    EXPECT_EQ(menu->current(), ViewerBasemap::esriHybrid);
    // The key is sent to the view, not to the menu, and still closes it.
    test::keyClick(rig.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(menu->isOpen());

    rig.view->selectBasemap(ViewerBasemap::none);
    rig.waitBasemap(ViewerBasemap::none);
    // Back to no basemap, a texture widget exists again.
    EXPECT_NE(child<NativeMapTexture>(*rig.view), nullptr);
    EXPECT_TRUE(credit().isEmpty());
}

TEST(DataMapPreview, DisplayCoordinatesFollowTheLayersCoordinateSystems)
{
    Rig rig;
    const QDir folder(rig.folder.path());
    // Separate folders keep the two generated sets' files apart.
    QDir().mkpath(folder.filePath(QStringLiteral("utm")));
    QDir().mkpath(folder.filePath(QStringLiteral("grid")));
    const MapLayerSource geographic = layersOf(fixture("points_pyshp.shp"), folder)[0];
    const MapLayerSource utm = layersOf(generatedSet(folder.filePath(QStringLiteral("utm")), false),
                                        folder.filePath(QStringLiteral("utm")))[0];
    const MapLayerSource grid = layersOf(generatedSet(folder.filePath(QStringLiteral("grid")), true),
                                         folder.filePath(QStringLiteral("grid")))[0];

    struct Case {
        const char* what;
        std::vector<MapLayerSource> layers;
        // The display system expected with no basemap; only the geographic and UTM mix uses Web
        // Mercator then.
        bool webMercatorWithout;
        // Whether choosing the satellite basemap is accepted: never when the unrecognised set is
        // in the list.
        bool basemapAllowed;
    };
    const Case cases[] = {
        {"geographic", {geographic}, false, true},
        {"utm", {utm}, false, true},
        {"unrecognised", {grid}, false, false},
        {"geographic and utm", {geographic, utm}, true, true},
        {"geographic and unrecognised", {geographic, grid}, false, false},
    };
    for (const Case& c : cases) {
        rig.layers = c.layers;
        rig.give();
        EXPECT_EQ(rig.view->displayUsesWebMercator(), c.webMercatorWithout) << c.what;
        rig.view->selectBasemap(ViewerBasemap::esriSatellite);
        if (c.basemapAllowed) {
            rig.waitBasemap(ViewerBasemap::esriSatellite);
            EXPECT_TRUE(rig.view->displayUsesWebMercator()) << c.what;
            const std::vector<double> extent = rig.view->displayExtent();
            // The first and third values of the display extent stay within -180 to 180.
            EXPECT_GE(extent[0], -180) << c.what;
            EXPECT_LE(extent[2], 180) << c.what;
            // The file is named after the case, such as "satellite_geographic and utm.png".
            rig.grab((std::string("satellite_") + c.what + ".png").c_str());
            rig.view->selectBasemap(ViewerBasemap::none);
            rig.waitBasemap(ViewerBasemap::none);
        } else {
            // Refused at once with the notice; nothing else changes.
            auto* bar = child<SnackBarHost>(*rig.view);
            ASSERT_NE(bar, nullptr) << c.what;
            EXPECT_EQ(bar->currentMessage(), DataMapPreview::kBasemapRefusal) << c.what;
            // A short wait, so a basemap change applied late would show in the checks below.
            QTest::qWait(20);
            EXPECT_EQ(rig.view->basemap(), ViewerBasemap::none) << c.what;
            EXPECT_FALSE(rig.view->displayUsesWebMercator()) << c.what;
        }
        // In both branches the display system ends as it was with no basemap.
        EXPECT_EQ(rig.view->displayUsesWebMercator(), c.webMercatorWithout) << c.what;
    }
}

TEST(DataMapPreview, TheCentreStaysAcrossAPanelResize)
{
    Rig rig;
    rig.layers = layersOf(fixture("polygons_pyshp.shp"), rig.folder.path());
    rig.give();
    // The drag and the wheel move the view off its default, so the kept centre is not just the
    // extent's middle.
    drag(*rig.view, {QPointF(100, 100), QPointF(170, 50)});
    wheel(*rig.view, QPointF(200, 200), QPoint(0, 120));
    rig.waitIdle();
    const std::optional<QPointF> kept = rig.view->captureCenterCoordinate();
    ASSERT_TRUE(kept);
    // Both sides change: from 800 x 600 to 560 x 640.
    rig.view->resize(560, 640);
    rig.view->restoreCenterAfterResize(kept);
    const std::optional<QPointF> again = rig.view->captureCenterCoordinate();
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->x(), kept->x(), 1e-9);
    EXPECT_NEAR(again->y(), kept->y(), 1e-9);
}

TEST(DataMapPreview, RealLayersOverTilesAndTexture)
{
    const std::optional<QString>& sets = test::realShapefileSets();
    if (!sets)
        GTEST_SKIP() << "the real shapefile sets could not be fetched";
    Rig rig(QSize(960, 640));
    rig.layers = layersOf(*sets + QStringLiteral("/" kSpData "world.shp"), rig.folder.path());
    rig.selectedLayer = &rig.layers[0];
    rig.selectedFeature = rig.layers[0].features[26];
    rig.give();
    rig.view->selectBasemap(ViewerBasemap::openStreetMap);
    rig.waitBasemap(ViewerBasemap::openStreetMap);
    // With an OpenStreetMap basemap this fit is bounded by the basemap's zoom limit, unlike the
    // point fit with no basemap.
    rig.view->zoomToFeature(*rig.selectedFeature);
    rig.grab("world_openstreetmap_selected.png");
    auto* painter = child<MapPainterView>(*rig.view);
    ASSERT_NE(painter, nullptr);
    EXPECT_TRUE(painter->isVisible());
}

TEST(DataMapPreview, ABasemapWhoseLayersNoLongerConvertShowsThePainterInNativeUnits)
{
    Rig rig;
    rig.layers = layersOf(fixture("points_pyshp.shp"), rig.folder.path());
    rig.give();
    rig.view->selectBasemap(ViewerBasemap::openStreetMap);
    rig.waitBasemap(ViewerBasemap::openStreetMap);
    QWidget* tiles = nullptr;
    for (QWidget* widget : rig.view->findChildren<QWidget*>())
        if (widget->metaObject() == &QWidget::staticMetaObject && widget->isVisible() &&
            widget->size() == rig.view->size())
            tiles = widget;
    ASSERT_NE(tiles, nullptr);

    // A layer in a coordinate system that does not convert joins the list.
    const QDir grid(rig.folder.filePath(QStringLiteral("grid")));
    QDir().mkpath(grid.path());
    rig.layers.push_back(layersOf(generatedSet(grid, true), grid)[0]);
    rig.give();
    // The chosen basemap stays and the button still names it, but the tiles are hidden, no texture
    // is made and no credit is shown.
    EXPECT_EQ(rig.view->basemap(), ViewerBasemap::openStreetMap);
    EXPECT_FALSE(rig.view->displayUsesWebMercator());
    EXPECT_FALSE(tiles->isVisible());
    EXPECT_EQ(child<NativeMapTexture>(*rig.view), nullptr);
    EXPECT_EQ(child<BasemapButton>(*rig.view)->text(), QStringLiteral("OpenStreetMap"));
    for (QLabel* label : rig.view->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().contains(QStringLiteral("©")));
    // No basemap limit holds then: a point goes to the highest zoom of all.
    rig.selectedLayer = &rig.layers[0];
    rig.give();
    rig.view->zoomToFeature(*rig.layers[0].features[0]);
    EXPECT_EQ(rig.view->zoom(), 1'000'000.0);
    rig.grab("basemap_chosen_layers_do_not_convert.png");
}

TEST(DataMapPreview, WithoutANativeRendererThePainterDrawsTheLayers)
{
    QTemporaryDir folder;
    std::vector<MapLayerSource> layers = layersOf(fixture("polygons_pyshp.shp"), folder.path());
    // No renderer, no texture registrar and no tile factory, so no texture widget is made and the
    // painter draws the layers itself.
    DataMapPreview view{DataMapPreview::Services{}};
    view.resize(640, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DataMapPreview::Inputs in;
    in.layers = layers;
    view.setInputs(in);
    EXPECT_EQ(child<NativeMapTexture>(view), nullptr);
    auto* painter = child<MapPainterView>(view);
    ASSERT_NE(painter, nullptr);
    EXPECT_TRUE(painter->isVisible());
    // The inside of the first square is filled once the layer's caches and frame are in.
    const DataMapTransform t(view.size(), view.displayExtent(), view.pan(), false, view.zoom());
    // (1, 1) lies inside the first square; its pixel stays white until the layer's caches and
    // frame have arrived.
    const QPoint inside = t.point(1, 1).toPoint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.grab().toImage().pixel(inside) != qRgb(255, 255, 255); }, kWaitMs));
    QDir().mkpath(kGrabs);
    view.grab().save(kGrabs + QStringLiteral("/painter_without_renderer.png"));
    // Without tiles a chosen basemap shows no tiles, only the painter over white.
    view.selectBasemap(ViewerBasemap::openStreetMap);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.basemap() == ViewerBasemap::openStreetMap; }, kWaitMs));
    EXPECT_TRUE(painter->isVisible());
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Installs itself as a filter on the watched widget, so it sees that widget's events before
    // the widget does.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes every event on, so counting changes nothing about painting.
        return false;
    }
};

} // namespace

TEST(DataMapPreview, ATextureFrameRepaintsOnlyTheTexture)
{
    Rig rig;
    rig.layers = layersOf(fixture("polygons_pyshp.shp"), rig.folder.path());
    rig.give();
    test::RecordingNativeMapRenderer* renderer = rig.renderers.last;
    ASSERT_NE(renderer, nullptr);
    auto* texture = child<NativeMapTexture>(*rig.view);
    ASSERT_NE(texture, nullptr);
    // Counting waits until the texture has its view, the widget whose paints are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return texture->textureView() != nullptr; }, kWaitMs));
    auto* button = child<BasemapButton>(*rig.view);
    ASSERT_NE(button, nullptr);

    // A drag holds the map still under the pointer while the renderer sends its frames.
    test::pressOn(rig.view.get(), QPoint(300, 300));
    test::moveOver(rig.view.get(), QPoint(340, 320));
    ASSERT_TRUE(rig.view->isInteracting());
    // Pending events are handled before the counters exist, so the counts cover only the frames
    // below.
    test::settleEvents();
    PaintCounter background(rig.view.get());
    PaintCounter basemapButton(button);
    PaintCounter frames(texture->textureView());
    constexpr int kFrames = 12;
    for (int i = 0; i < kFrames; ++i) {
        const int before = frames.count;
        renderer->color = qRgb(40 + i * 10, 90, 200);
        renderer->requestFrame();
        // Each frame must paint the texture view at least once before the next is asked for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count > before; }, kWaitMs)) << "frame " << i;
    }
    EXPECT_GE(frames.count, kFrames);
    // The view itself receives no paint event while the twelve frames come.
    EXPECT_EQ(background.count, 0);
    // The button lies over the texture and its rounded corners show it: it is composed
    // afresh over each frame, but paints no more often than frames come.
    EXPECT_LE(basemapButton.count, frames.count);
    // The release ends the drag begun by pressOn, and waitIdle lets the interaction finish before
    // the rig is torn down.
    test::releaseOn(rig.view.get(), QPoint(340, 320));
    rig.waitIdle();
}
