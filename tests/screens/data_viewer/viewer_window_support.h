#pragma once
// The real Data Viewer screen shown as a window of its own, driven through that window as a
// person drives it (tests/support/window_input.h): its rail opens packages made from the
// fixtures' shapefile sets, its layer menu is opened by clicking the row's menu button, and
// its commands are chosen by clicking their visible texts. File dialogs are answered by a
// script; everything else (package service, worker pool, table, map view) is the program's.
#include "core/date_time.h"
#include "screens/data_viewer/data_viewer_rail.h"
#include "screens/data_viewer/data_viewer_screen.h"
#include "screens/data_viewer/panels/layer_panel.h"
#include "screens/data_viewer/panels/layer_panel_row.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"
#include "support/real_shapefile_sets.h"
#include "support/window_input.h"
#include "widgets/desktop_services.h"
#include "widgets/menu_panel.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace formloom::test {

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (!realShapefileSets())
            GTEST_SKIP() << "the real shapefile sets could not be fetched";
    }

    void TearDown() override
    {
        if (viewer)
            viewer->close();
        viewer.reset();
        settleEvents();
    }

    // The path of a fixture set under the real sets' cache.
    static QString realSet(const char* relative)
    {
        return *realShapefileSets() + QLatin1Char('/') + QLatin1String(relative);
    }

    // Writes a package `fileName` in the test folder with the compiled layers of `sets`
    // (shapefile paths), each named as given; returns its path.
    QString package(const QString& fileName, const std::vector<std::pair<QString, QString>>& sets)
    {
        std::vector<MapLayerSource> layers;
        for (const auto& [shapefile, name] : sets) {
            MapLayerSource layer = ShapefileCompilerService().compileInWorker(shapefile);
            layer.name = name;
            layers.push_back(std::move(layer));
        }
        return KvxPackageService().writePackage(layers, dir.filePath(fileName), QStringLiteral("p"),
                                                DateTime::nowUtc());
    }

    // Shows a Data Viewer window of `size`.
    DataViewerScreen& showViewer(QSize size = QSize(1280, 820))
    {
        viewer = std::make_unique<DataViewerScreen>(QString(), desktop, nullptr, mapServices);
        showAsWindow(viewer.get(), size);
        return *viewer;
    }

    // "Add KVX" clicked through the window with `paths` chosen in the file dialog; waits
    // until the open has ended (its 700 ms finish hold included).
    void addThroughRail(const QStringList& paths)
    {
        desktop->filesAnswers << paths;
        clickOn(viewer->rail()->addButton());
        waitUntilIdle();
    }

    // Waits until no open, Save or Export Layer runs and the footer shows the status line.
    void waitUntilIdle(int timeoutMs = 60000)
    {
        ASSERT_TRUE(waitFor([&] { return !viewer->isBusy() && !viewer->progress().value(); }, timeoutMs))
            << viewer->statusText().toStdString();
        settleEvents();
    }

    // Opens the menu of the layer row at `row` by clicking its menu button.
    MenuPanel* openLayerMenu(int row)
    {
        LayerPanelRow* r = viewer->layerPanel()->row(row);
        EXPECT_NE(r, nullptr);
        if (r == nullptr)
            return nullptr;
        clickOn(r->menuButton());
        EXPECT_TRUE(waitFor([&] { return viewer->layerPanel()->openMenu() != nullptr; }, 2000));
        return viewer->layerPanel()->openMenu();
    }

    // Chooses the entry `text` of the layer menu of row `row`, through the window.
    void chooseLayerAction(int row, const QString& text)
    {
        MenuPanel* menu = openLayerMenu(row);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(clickText(viewer.get(), text)) << text.toStdString();
        settleEvents();
    }

    QString snack() const { return viewer->snackBar()->currentMessage(); }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedDesktopServices> desktop = std::make_shared<ScriptedDesktopServices>();
    std::unique_ptr<DataViewerScreen> viewer;
    // The map view's services for the next showViewer (tile servers, say); empty: the screen's
    // own.
    DataViewerScreen::MapServicesSource mapServices;
};

} // namespace formloom::test
