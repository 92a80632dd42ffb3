// From the home shell to the map, with the real engines and plugins: a shapefile set
// converted into a package, then "Open Data Viewer" opens a Data Viewer window that shows
// the package's layer where the viewport transform puts it; and the main road of a user
// walked with input through the windows alone.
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
#include "screens/data_viewer/data_viewer_rail.h"
#include "screens/data_viewer/data_viewer_screen.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/panels/layer_panel.h"
#include "screens/data_viewer/panels/layer_panel_row.h"
#include "screens/data_viewer/panels/layer_properties_dialog.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_conversion.h"
#include "support/fake_desktop.h"
#include "support/file_dialog_answers.h"
#include "support/real_shapefile_sets.h"
#include "support/window_input.h"
#include "widgets/snack_bar.h"
#include "widgets/value_drop_down.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// Each wait in these tests is capped at 20 seconds.
constexpr int kWaitMs = 20000;

platform::EngineProject bundleProject()
{
    // The project is read from the data folder of the bundle path given by FORMLOOM_BUNDLE.
    return platform::EngineProject::fromDataFolder(QStringLiteral(FORMLOOM_BUNDLE "/data"));
}

// Returns null when there is no controller or engine, or when the engine's root widget is not the
// app.
LumecartaOneFormloomApp* appOf(platform::EngineViewController* controller)
{
    if (!controller || !controller->engine())
        return nullptr;
    return dynamic_cast<LumecartaOneFormloomApp*>(controller->engine()->rootWidget());
}

// The Data Viewer window the multi-window service made, and its screen, once there.
struct ViewerWindow {
    QWidget* window = nullptr;
    DataViewerScreen* screen = nullptr;
};

// Scans window ids 1 to 7 and returns the first whose app is a Data Viewer; an empty ViewerWindow
// means none is there yet.
ViewerWindow findViewer(platform::MultiWindowService& windows)
{
    for (int64_t id = 1; id < 8; ++id) {
        LumecartaOneFormloomApp* app = appOf(windows.controller(id));
        if (app && app->isDataViewer())
            return {windows.window(id), dynamic_cast<DataViewerScreen*>(app->home())};
    }
    return {};
}

// Treats a pixel as background only when all three channels are above 245.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

// The shipped program's main window with the real engines, plugins and multi-window service.
class DataViewerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the real shapefile sets the whole test is skipped rather than failed.
        if (!test::realShapefileSets())
            GTEST_SKIP() << "the real shapefile sets could not be fetched";
        main = host::OpenMainWindow(bundleProject(), windows, registry, &desktop);
        ASSERT_NE(main, nullptr);
        main->SetQuitWhenDestroyed(false);
        // The window must become visible within the limit. The exposure wait's result is ignored,
        // and pending events are settled afterwards.
        ASSERT_TRUE(QTest::qWaitFor([&]() { return main->isVisible(); }, kWaitMs));
        (void)QTest::qWaitForWindowExposed(main.get(), kWaitMs);
        test::settleEvents();
    }

    // Members are built in this order: registry needs dir for its file path and desktop for its
    // dark flag. main is destroyed first, before the service and registry it was opened with.
    QTemporaryDir dir;
    test::FakeDesktop desktop;
    // The lambda reads desktop.dark each time it is called, so the registry follows the fake
    // desktop's current theme.
    platform::RegistryStore registry{dir.filePath(QStringLiteral("user.registry")),
                                     [this]() { return desktop.dark; }};
    platform::MultiWindowService windows{bundleProject()};
    std::unique_ptr<host::EngineWindow> main;
};

} // namespace

TEST_F(DataViewerEndToEnd, ShpToKvxThenOpenDataViewerShowsTheLayerOnTheMap)
{
    LumecartaOneFormloomApp* mainApp = appOf(main->controller());
    ASSERT_NE(mainApp, nullptr);
    auto* shell = dynamic_cast<AppShellScreen*>(mainApp->home());
    ASSERT_NE(shell, nullptr);

    // The conversion of "SHP → KVX" (its dialogs answered), then its "Open Data Viewer".
    const QString package =
        convertShapefileToPackage(*test::realShapefileSets() + QStringLiteral("/" kSf "nc.shp"),
                                  dir.filePath(QStringLiteral("nc")), QStringLiteral("nc"), DateTime::nowUtc());
    // Opens the Data Viewer straight from the shell with the converted package, skipping the
    // conversion dialogs.
    shell->openDataViewerWithKvx(package);

    DataViewerScreen* viewer = nullptr;
    QWidget* viewerWindow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() {
            // Same scan as findViewer, repeated until a Data Viewer window turns up or the wait
            // runs out.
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
    // The layer must be loaded and the screen idle before positions are taken from the map view.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return viewer->layers().size() == 1 && !viewer->isBusy(); }, kWaitMs));
    EXPECT_EQ(viewer->layers()[0].name, QStringLiteral("nc"));
    ASSERT_NE(viewer->mapView(), nullptr);

    // Every tenth feature at the centre of its bounds, in window pixels.
    const MapLayerSource& layer = viewer->layers()[0];
    const QWidget* map = viewer->mapView();
    // The transform is built from the map view's current size, extent, pan, projection and zoom,
    // so the points match what the view draws now.
    const DataMapTransform transform(QSizeF(map->size()), viewer->mapView()->displayExtent(), viewer->mapView()->pan(),
                                     viewer->mapView()->displayUsesWebMercator(), viewer->mapView()->zoom());
    std::vector<QPoint> inside;
    // Every tenth feature is sampled, and a feature with no bounds is skipped.
    for (std::size_t i = 0; i < layer.features.size(); i += 10) {
        const std::optional<MapRect> b = geometryBounds(layer.features[i]->geometry());
        if (!b)
            continue;
        const QPointF at = transform.point((b->left + b->right) / 2, (b->top + b->bottom) / 2);
        // Points are mapped into window coordinates because the grab below is of the whole window.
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
            // The assignment inside the condition ends the wait early when the renderer reports it
            // is unavailable.
            if ((unavailable = rendererUnavailable()))
                return true;
            grab = viewerWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int coloured = 0;
            for (const QPoint& p : inside)
                coloured += isWhite(grab.pixel(p * grab.devicePixelRatio())) ? 0 : 1;
            // More than half of the sampled points must be non-white; with 10 points that means at
            // least 6.
            return coloured * 2 > int(inside.size());
        },
        kWaitMs);
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer"));
    // The grab is saved before the outcome is judged, so a failing or skipped run still leaves its
    // picture.
    grab.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer/end_to_end_data_viewer.png"));
    if (unavailable) {
        viewerWindow->close();
        GTEST_SKIP() << "the host of this build has no native map renderer to draw the texture";
    }
    EXPECT_TRUE(drawn);
    viewerWindow->close();
    (void)QTest::qWaitFor([&]() { return !viewerWindow->isVisible(); }, kWaitMs);
}

// A user's main road through the shipped program, every step a click or a key through the
// windows: "SHP → KVX" with the file dialogs answered by typing, "Open Data Viewer", the
// table paged and a row selected, the layer's properties changed and applied, then Save.
TEST_F(DataViewerEndToEnd, TheMainRoadThroughTheWindowsWithInputAlone)
{

    // 211 points: three pages of the table.
    const QString shapefile = *test::realShapefileSets() + QStringLiteral("/" kSpData "baltim.shp");
    // The converted package's file name gives the layer its name, "Houses".
    const QString converted = dir.filePath(QStringLiteral("Houses.kvx"));
    test::FileDialogAnswers answers;
    // The first answer goes to the "Select Shapefile to convert" dialog and the second to "Save
    // Lumecarta package".
    answers.enqueue(shapefile);
    answers.enqueue(converted);
    ASSERT_TRUE(test::clickText(main.get(), QStringLiteral("SHP \u2192 KVX")));
    // Both answers must have been used up by the single click.
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(answers.answeredTitles(),
              (QStringList{QStringLiteral("Select Shapefile to convert"), QStringLiteral("Save Lumecarta package")}));
    ASSERT_TRUE(test::waitFor([&] { return test::findVisible(main.get(), QStringLiteral("Open Data Viewer")); },
                              kWaitMs));
    EXPECT_TRUE(QFile::exists(converted));
    ASSERT_TRUE(test::clickText(main.get(), QStringLiteral("Open Data Viewer")));

    ViewerWindow viewer;
    // The lambda stores each scan's result, so viewer holds the window and screen once the wait
    // succeeds.
    ASSERT_TRUE(test::waitFor([&] { return (viewer = findViewer(windows)).screen != nullptr; }, kWaitMs));
    DataViewerScreen& screen = *viewer.screen;
    ASSERT_TRUE(test::waitFor(
        [&] { return screen.layers().size() == 1 && !screen.isBusy() && !screen.progress().value(); }, kWaitMs));
    (void)QTest::qWaitForWindowExposed(viewer.window, kWaitMs);
    EXPECT_EQ(screen.layers()[0].name, QStringLiteral("Houses"));
    const MapLayerSource& layer = screen.layers()[0];

    // Two pages on, one back.
    AttributeTable* table = screen.attributeTable();
    // 211 rows give pages of 100, 100 and 11.
    EXPECT_EQ(table->rangeText()->text(), QStringLiteral("1\u2013100 of 211"));
    ASSERT_TRUE(test::clickText(viewer.window, QStringLiteral("Next page")));
    EXPECT_EQ(table->rangeText()->text(), QStringLiteral("101\u2013200 of 211"));
    ASSERT_TRUE(test::clickText(viewer.window, QStringLiteral("Next page")));
    EXPECT_EQ(table->rangeText()->text(), QStringLiteral("201\u2013211 of 211"));
    EXPECT_EQ(table->pageText()->text(), QStringLiteral("3 / 3"));
    EXPECT_FALSE(table->nextButton()->isEnabled());
    ASSERT_TRUE(test::clickText(viewer.window, QStringLiteral("Previous page")));
    EXPECT_EQ(table->pageText()->text(), QStringLiteral("2 / 3"));

    // The third row of the page: the 103rd feature.
    QTableView* rows = table->table();
    // Row 2 of the second page is feature index 100 + 2 = 102, the 103rd feature.
    const QRect cell = rows->visualRect(rows->model()->index(2, 1));
    ASSERT_TRUE(cell.isValid());
    test::clickOn(rows->viewport(), cell.center());
    ASSERT_TRUE(screen.selectedFeature());
    EXPECT_EQ(screen.selectedFeature(), layer.features[102]);
    EXPECT_EQ(screen.statusText(),
              QStringLiteral("Houses: feature %1 selected").arg(layer.features[102]->id()));

    // Layer Properties from the row's menu: the point colour set to Red with the keyboard
    // in its drop-down list, applied, then OK.
    test::clickOn(screen.layerPanel()->row(0)->menuButton());
    ASSERT_TRUE(test::clickText(viewer.window, QStringLiteral("Layer Properties")));
    auto* dialog = screen.findChild<LayerPropertiesDialog*>();
    ASSERT_NE(dialog, nullptr);
    ValueDropDown* colour = dialog->dropDown(QStringLiteral("Point colour"));
    ASSERT_NE(colour, nullptr);
    test::clickOn(colour);
    // The drop-down's list opens as a popup, and the keys below are sent only once it is up.
    ASSERT_TRUE(test::waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    test::keyClick(colour, Qt::Key_Down);
    test::keyClick(colour, Qt::Key_Return);
    // Down and Return pick the entry below the current one. layer refers to the screen's own
    // layer, so the new fill colour shows there before Apply.
    EXPECT_EQ(layer.style.fillColor, QStringLiteral("#DC2626"));
    ASSERT_TRUE(test::clickText(viewer.window, QStringLiteral("Apply")));
    // Apply is confirmed on the snack bar while the dialog stays open; OK then closes it.
    EXPECT_EQ(screen.snackBar()->currentMessage(), QStringLiteral("Layer properties applied."));
    ASSERT_TRUE(test::clickText(viewer.window, QStringLiteral("OK")));
    ASSERT_TRUE(test::waitFor([&] { return screen.findChild<LayerPropertiesDialog*>() == nullptr; }, 2000));

    // Save, named in its dialog.
    const QString saved = dir.filePath(QStringLiteral("Saved.kvx"));
    // The next file dialog, opened by the rail's Save button, is answered with this path.
    answers.enqueue(saved);
    test::clickOn(screen.rail()->saveButton());
    ASSERT_TRUE(test::waitFor(
        [&] {
            return screen.snackBar()->currentMessage() == QStringLiteral("The .kvx package was exported successfully.");
        },
        kWaitMs))
        << screen.statusText().toStdString();
    EXPECT_EQ(screen.statusText(), QStringLiteral("Export completed: ") + saved);
    // Reading the saved package back with full geometry checks that the name, all 211 features and
    // the chosen fill colour were written.
    const std::vector<MapLayerSource> written = KvxPackageService().readPackage(saved, KvxGeometry::Full);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, QStringLiteral("Houses"));
    EXPECT_EQ(written[0].featureCount(), 211);
    EXPECT_EQ(written[0].style.fillColor, QStringLiteral("#DC2626"));

    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer"));
    viewer.window->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer/main_road.png"));
    // The window is closed and the test waits for it to disappear, so it is gone before the
    // fixture is torn down.
    viewer.window->close();
    (void)QTest::qWaitFor([&]() { return !viewer.window->isVisible(); }, kWaitMs);
}
