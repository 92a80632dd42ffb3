// From the home shell to the map, with the real engines and plugins: a shapefile set
// converted into a package, then "Open Data Viewer" opens a Data Viewer window that shows
// the package's layer where the viewport transform puts it.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/native_map_texture_state.h"
#include "core/date_time.h"
#include "host/runner/engine_window.h"
#include "host/runner/main_window.h"
#include "map_view/data_map_transform.h"
#include "map_view/geometry_bounds.h"
#include "platform/engine/engine_view_controller.h"
#include "platform/registry/registry_store.h"
#include "platform/windows/multi_window_service.h"
#include "screens/app_shell_screen.h"
#include "screens/data_viewer/data_viewer_screen.h"
#include "services/shapefile_conversion.h"
#include "support/fake_desktop.h"
#include "support/real_shapefile_sets.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

constexpr int kWaitMs = 20000;

platform::EngineProject bundleProject()
{
    return platform::EngineProject::fromDataFolder(QStringLiteral(FORMLOOM_BUNDLE "/data"));
}

LumecartaOneFormloomApp* appOf(platform::EngineViewController* controller)
{
    if (!controller || !controller->engine())
        return nullptr;
    return dynamic_cast<LumecartaOneFormloomApp*>(controller->engine()->rootWidget());
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

} // namespace

TEST(DataViewerEndToEnd, ShpToKvxThenOpenDataViewerShowsTheLayerOnTheMap)
{
    if (!test::realShapefileSets())
        GTEST_SKIP() << "the real shapefile sets could not be fetched";
    QTemporaryDir dir;
    test::FakeDesktop desktop;
    platform::RegistryStore registry{dir.filePath(QStringLiteral("user.registry")),
                                     [&desktop]() { return desktop.dark; }};
    platform::MultiWindowService windows(bundleProject());
    auto main = host::OpenMainWindow(bundleProject(), windows, registry, &desktop);
    ASSERT_NE(main, nullptr);
    main->SetQuitWhenDestroyed(false);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return main->isVisible(); }, kWaitMs));
    LumecartaOneFormloomApp* mainApp = appOf(main->controller());
    ASSERT_NE(mainApp, nullptr);
    auto* shell = dynamic_cast<AppShellScreen*>(mainApp->home());
    ASSERT_NE(shell, nullptr);

    // The conversion of "SHP → KVX" (its dialogs answered), then its "Open Data Viewer".
    const QString package =
        convertShapefileToPackage(*test::realShapefileSets() + QStringLiteral("/" kSf "nc.shp"),
                                  dir.filePath(QStringLiteral("nc")), QStringLiteral("nc"), DateTime::nowUtc());
    shell->openDataViewerWithKvx(package);

    DataViewerScreen* viewer = nullptr;
    QWidget* viewerWindow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() {
            for (int64_t id = 1; id < 8 && !viewer; ++id) {
                LumecartaOneFormloomApp* app = appOf(windows.controller(id));
                if (app && app->isDataViewer()) {
                    viewer = dynamic_cast<DataViewerScreen*>(app->home());
                    viewerWindow = windows.window(id);
                }
            }
            return viewer != nullptr;
        },
        kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return viewer->layers().size() == 1 && !viewer->isBusy(); }, kWaitMs));
    EXPECT_EQ(viewer->layers()[0].name, QStringLiteral("nc"));
    ASSERT_NE(viewer->mapView(), nullptr);

    // Every tenth feature at the centre of its bounds, in window pixels.
    const MapLayerSource& layer = viewer->layers()[0];
    const QWidget* map = viewer->mapView();
    const DataMapTransform transform(QSizeF(map->size()), viewer->mapView()->displayExtent(), viewer->mapView()->pan(),
                                     viewer->mapView()->displayUsesWebMercator(), viewer->mapView()->zoom());
    std::vector<QPoint> inside;
    for (std::size_t i = 0; i < layer.features.size(); i += 10) {
        const std::optional<MapRect> b = geometryBounds(layer.features[i]->geometry());
        if (!b)
            continue;
        const QPointF at = transform.point((b->left + b->right) / 2, (b->top + b->bottom) / 2);
        inside.push_back(map->mapTo(viewerWindow, at.toPoint()));
    }
    ASSERT_FALSE(inside.empty());
    // The features are drawn once the renderer's frame has landed.
    QImage grab;
    auto rendererUnavailable = [&]() {
        for (const QLabel* label : viewerWindow->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().startsWith(NativeMapTextureState::kUnavailableText))
                return true;
        }
        return false;
    };
    bool unavailable = false;
    const bool drawn = QTest::qWaitFor(
        [&]() {
            if ((unavailable = rendererUnavailable()))
                return true;
            grab = viewerWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int coloured = 0;
            for (const QPoint& p : inside)
                coloured += isWhite(grab.pixel(p * grab.devicePixelRatio())) ? 0 : 1;
            return coloured * 2 > int(inside.size());
        },
        kWaitMs);
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer"));
    grab.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer/end_to_end_data_viewer.png"));
    if (unavailable) {
        viewerWindow->close();
        GTEST_SKIP() << "the host of this build has no native map renderer to draw the texture";
    }
    EXPECT_TRUE(drawn);
    viewerWindow->close();
    (void)QTest::qWaitFor([&]() { return !viewerWindow->isVisible(); }, kWaitMs);
}
