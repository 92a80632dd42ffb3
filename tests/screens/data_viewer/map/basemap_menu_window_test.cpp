// The map's basemap menu in the Data Viewer window, chosen with the mouse and the keyboard
// through the window, with a feature selected in the table and tiles from a loopback server.
#include "screens/data_viewer/map/basemap_button.h"
#include "screens/data_viewer/map/basemap_menu.h"
#include "screens/data_viewer/map/online_basemap_tiles.h"
#include "screens/data_viewer/map/tile_image_loader.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/viewer_window_support.h"
#include "support/loopback_http_server.h"
#include "support/tile_images.h"

#include <QTableView>

using namespace formloom;
using namespace formloom::test;

namespace {

class BasemapMenuWindowTest : public test::ViewerWindowTest {
protected:
    BasemapMenuWindowTest()
        : server([](const LoopbackHttpServer::Request&) {
              LoopbackHttpServer::Reply reply;
              reply.body = test::solidPng(QColor(0xC8, 0xDC, 0xF0));
              return reply;
          })
    {
        TileImageLoaderOptions options;
        options.cacheDirectory = tileCache.path();
        auto loader = std::make_shared<TileImageLoader>(options);
        const OnlineTileServers servers(server.baseAddress(), server.baseAddress());
        mapServices = [loader, servers] {
            DataMapPreview::Services services;
            services.tiles = onlineBasemapTilesFactory(loader, servers);
            return services;
        };
    }

    // A window on the world's countries (longitude and latitude, so every basemap can show
    // under them) with the first row of the table selected.
    void showWorldWithASelection()
    {
        const QString path = package(QStringLiteral("World.kvx"), {{realSet(kSpData "world.shp"), QStringLiteral("w")}});
        showViewer();
        addThroughRail({path});
        ASSERT_EQ(viewer->layers().size(), 1u);
        QTableView* table = viewer->attributeTable()->table();
        clickOn(table->viewport(), table->visualRect(table->model()->index(0, 1)).center());
        ASSERT_TRUE(viewer->selectedFeature());
        selected = viewer->selectedFeature();
        button = viewer->mapView()->findChild<BasemapButton*>();
        menu = viewer->mapView()->findChild<BasemapMenu*>();
        ASSERT_NE(button, nullptr);
        ASSERT_NE(menu, nullptr);
    }

    void openMenu()
    {
        clickOn(button);
        ASSERT_TRUE(menu->isOpen());
    }

    // The map shows `basemap`, the button names it and the feature chosen in the table is
    // still selected.
    void expectShown(ViewerBasemap basemap)
    {
        EXPECT_TRUE(waitFor([&] { return viewer->mapView()->basemap() == basemap; }, 2000))
            << viewerBasemapLabel(basemap).toStdString();
        EXPECT_EQ(button->text(), viewerBasemapLabel(basemap));
        EXPECT_FALSE(menu->isOpen());
        expectSelectionKept();
    }

    void expectSelectionKept()
    {
        EXPECT_EQ(viewer->selectedFeature(), selected);
        EXPECT_NE(viewer->statusText(), QStringLiteral("No feature selected"));
    }

    QTemporaryDir tileCache;
    LoopbackHttpServer server;
    MapFeaturePointer selected;
    BasemapButton* button = nullptr;
    BasemapMenu* menu = nullptr;
};

} // namespace

TEST_F(BasemapMenuWindowTest, AClickOnEachRowChoosesItAndKeepsTheSelectedFeature)
{
    showWorldWithASelection();
    for (const ViewerBasemap basemap : {ViewerBasemap::openStreetMap, ViewerBasemap::esriSatellite,
                                        ViewerBasemap::esriHybrid, ViewerBasemap::none}) {
        openMenu();
        clickOn(menu, menu->rowRect(basemap).center());
        expectShown(basemap);
        if (basemap == ViewerBasemap::openStreetMap) {
            EXPECT_TRUE(waitFor([&] { return server.requestCount() > 0; }, 5000));
            EXPECT_TRUE(waitFor(
                [&] {
                    auto* tiles = viewer->mapView()->findChild<OnlineBasemapTiles*>();
                    return tiles != nullptr && tiles->isSettled();
                },
                5000));
            viewer->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/basemap_menu_window_osm.png"));
        }
    }
}

TEST_F(BasemapMenuWindowTest, TheArrowKeysAndEnterChooseARowAndEscapeCloses)
{
    showWorldWithASelection();
    // Down from no highlight starts at the first row: None, then OpenStreetMap.
    openMenu();
    keyClick(viewer.get(), Qt::Key_Down);
    keyClick(viewer.get(), Qt::Key_Down);
    viewer->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/basemap_menu_window_keyboard.png"));
    keyClick(viewer.get(), Qt::Key_Return);
    expectShown(ViewerBasemap::openStreetMap);

    // Up from no highlight starts at the last row.
    openMenu();
    keyClick(viewer.get(), Qt::Key_Up);
    keyClick(viewer.get(), Qt::Key_Enter);
    expectShown(ViewerBasemap::esriHybrid);

    openMenu();
    keyClick(viewer.get(), Qt::Key_Down);
    keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(viewer->mapView()->basemap(), ViewerBasemap::esriHybrid);
    expectSelectionKept();
}

TEST_F(BasemapMenuWindowTest, APressOnTheMenuNeverReachesTheMap)
{
    showWorldWithASelection();
    openMenu();
    // On the card above the first row, and a press on a row released on another.
    const QPoint card(menu->width() / 2, menu->rowRect(ViewerBasemap::none).top() - 2);
    clickOn(menu, card);
    pressOn(menu, menu->rowRect(ViewerBasemap::esriSatellite).center());
    moveOver(menu, menu->rowRect(ViewerBasemap::openStreetMap).center());
    releaseOn(menu, menu->rowRect(ViewerBasemap::openStreetMap).center());
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(viewer->mapView()->basemap(), ViewerBasemap::none);
    expectSelectionKept();

    // A press on the map beside the menu closes it.
    clickOn(viewer->mapView(), QPoint(20, viewer->mapView()->height() - 20));
    EXPECT_FALSE(menu->isOpen());
}
