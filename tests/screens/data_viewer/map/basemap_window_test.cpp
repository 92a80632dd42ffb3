// The Data Viewer in its window over online basemaps served by a loopback tile server of
// the test's own: the view stays on the data when a basemap's zoom limit pulls the zoom
// back, the credit line stays clear of the map's buttons at every size, a failed tile
// shows grey through a translucent fill, and each basemap over a real set in both themes.
#include "screens/data_viewer/viewer_window_support.h"

#include "map_view/data_map_transform.h"
#include "map_view/online_tile_servers.h"
#include "screens/data_viewer/compact_map_button.h"
#include "screens/data_viewer/map/basemap_button.h"
#include "screens/data_viewer/map/online_basemap_tiles.h"
#include "screens/data_viewer/panel_resize_handle.h"
#include "screens/designer/designer_test_support.h"
#include "support/loopback_http_server.h"

#include <QBuffer>
#include <QPainter>
#include <QScreen>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

using namespace formloom;
using namespace formloom::test;

namespace {

const QString kGrabs = QStringLiteral(FORMLOOM_TEST_OUTPUT "/basemaps");
#define NY8 kSpData "NY8_utm18.shp"

// A 256-pixel tile of the kind a service hands out: street-map blocks and roads, imagery
// fields, or a transparent overlay of boundaries and a place mark.
QImage tileImage(bool imagery, bool overlay, int column, int row)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(overlay ? QColor(Qt::transparent) : imagery ? QColor(0x4E, 0x6B, 0x3A) : QColor(0xF2, 0xEF, 0xE9));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (overlay) {
        p.setPen(QPen(QColor(0xFF, 0xE0, 0x82), 2.0, Qt::DashLine));
        p.drawLine(QPointF(0, 40 + (column * 31) % 170), QPointF(256, 90 + (row * 47) % 150));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(128, 128), 4, 4);
    } else if (imagery) {
        for (int i = 0; i < 6; ++i) {
            const int shade = (column * 13 + row * 7 + i * 29) % 60;
            p.fillRect(QRectF((i % 3) * 86, (i / 3) * 128, 86, 128), QColor(0x3A + shade, 0x55 + shade / 2, 0x2E));
        }
        p.setPen(QPen(QColor(0xC9, 0xB9, 0x9A), 3.0));
        p.drawLine(QPointF(0, 200), QPointF(256, 40 + (column * 17) % 100));
    } else {
        p.setPen(QPen(Qt::white, 9.0));
        p.drawLine(QPointF(0, 96), QPointF(256, 96));
        p.drawLine(QPointF(160, 0), QPointF(160, 256));
        p.setPen(QPen(QColor(0xF7, 0xC8, 0x6E), 5.0));
        p.drawLine(QPointF(0, 30 + (row * 37) % 190), QPointF(256, 200 - (column * 23) % 150));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC8, 0xE6, 0xC0));
        p.drawRoundedRect(QRectF(20, 120, 110, 100), 8, 8);
    }
    p.end();
    return image;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether a server's path names imagery, an overlay, and which column and row.
LoopbackHttpServer::Reply serveTile(const QByteArray& path, bool failAll)
{
    LoopbackHttpServer::Reply reply;
    if (failAll) {
        reply = {404, "text/html", "<h1>Not Found</h1>"};
        // Late, as a server that gives up does: the layers' frame is shown by then.
        reply.delayMs = 800;
        return reply;
    }
    const QString text = QString::fromUtf8(path);
    static const QRegularExpression streetMap(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    static const QRegularExpression imagery(QStringLiteral("/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$"));
    if (const auto match = streetMap.match(text); match.hasMatch())
        reply.body = pngOf(tileImage(false, false, match.captured(2).toInt(), match.captured(3).toInt()));
    else if (const auto match = imagery.match(text); match.hasMatch())
        reply.body = pngOf(tileImage(true, text.contains(u"World_Boundaries"), match.captured(3).toInt(),
                                     match.captured(2).toInt()));
    else
        reply.status = 404;
    return reply;
}

// The first visible child of that class.
template <typename T>
T* visibleChild(const QWidget* root)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(widget); found && widget->isVisible())
            return found;
    }
    return nullptr;
}

// A widget's rectangle in its window's coordinates.
QRect inWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

class BasemapWindowTest : public ViewerWindowTest {
protected:
    void TearDown() override
    {
        ViewerWindowTest::TearDown();
        root.reset();
    }

    DataViewerScreen::MapServicesSource tileServices()
    {
        return [this] {
            DataMapPreview::Services services;
            TileImageLoader::Options options;
            options.cacheDirectory = tileCache.path();
            services.tiles = onlineBasemapTilesFactory(std::make_shared<TileImageLoader>(options),
                                                       OnlineTileServers(server.baseAddress(), server.baseAddress()));
            return services;
        };
    }

    // Shows a Data Viewer whose basemaps come from the test's server, in a window of `size`;
    // inside an application root of `brightness` when one is given.
    DataViewerScreen& showTiledViewer(QSize size, std::optional<Brightness> brightness = std::nullopt)
    {
        viewer = std::make_unique<DataViewerScreen>(QString(), desktop, nullptr, tileServices());
        if (brightness) {
            root = themedRoot(*brightness);
            showIn(*root, viewer.get(), size);
        } else {
            showAsWindow(viewer.get(), size);
        }
        settleEvents();
        return *viewer;
    }

    DataMapPreview& map() const { return *viewer->mapView(); }

    // Chooses `basemap` and waits until its tiles are all in (or failed).
    void chooseBasemapAndSettle(ViewerBasemap basemap)
    {
        map().selectBasemap(basemap);
        ASSERT_TRUE(waitFor([&] { return map().basemap() == basemap; }, 5000));
        settleTiles();
    }

    void settleTiles()
    {
        ASSERT_TRUE(waitFor(
            [&] {
                const OnlineBasemapTiles* tiles = visibleChild<OnlineBasemapTiles>(&map());
                return tiles && tiles->isSettled() && !map().isInteracting();
            },
            10000));
        // The settled frame of the layers comes from a worker.
        QTest::qWait(300);
        settleEvents();
    }

    // The visible credit line over the map, or null.
    QLabel* credit() const
    {
        for (QLabel* label : map().findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(u'©'))
                return label;
        return nullptr;
    }

    DataMapTransform mapTransform() const
    {
        return DataMapTransform(map().size(), map().displayExtent(), map().pan(), map().displayUsesWebMercator(),
                                map().zoom());
    }

    // The tile drawn under the view's centre.
    std::optional<PlacedTile> tileAtCentre() const
    {
        const OnlineBasemapTiles* tiles = visibleChild<OnlineBasemapTiles>(&map());
        if (!tiles)
            return std::nullopt;
        const QPointF centre(map().width() / 2.0, map().height() / 2.0);
        for (const PlacedTile& tile : tiles->tiles())
            if (tile.rect.adjusted(0, 0, -1, -1).contains(centre))
                return tile;
        return std::nullopt;
    }

    // What the window shows now: its pixels as last painted and flushed, not painted afresh.
    QImage onScreen() const
    {
        QWidget* window = viewer->window();
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Saves a grab of the whole window under the basemaps' grabs.
    void grab(const QString& name) const
    {
        QDir().mkpath(kGrabs);
        viewer->window()->grab().save(kGrabs + QLatin1Char('/') + name);
    }

    std::atomic<bool> failTiles{false};
    LoopbackHttpServer server{
        [this](const LoopbackHttpServer::Request& request) { return serveTile(request.path, failTiles.load()); }};
    QTemporaryDir tileCache;
    std::unique_ptr<LumecartaOneFormloomApp> root;
};

} // namespace

TEST_F(BasemapWindowTest, ABasemapsZoomLimitKeepsThePointAtTheCentre)
{
    const QString path = package(QStringLiteral("Tracts.kvx"), {{realSet(NY8), QStringLiteral("Tracts")}});
    showTiledViewer(QSize(1280, 820));
    addThroughRail({path});
    ASSERT_EQ(viewer->layers().size(), 1u);
    chooseBasemapAndSettle(ViewerBasemap::esriSatellite);

    // The wheel, off the centre, zooms in as far as the imagery goes.
    DataMapPreview* view = &map();
    const QPoint pointer(view->width() / 3, view->height() / 3);
    for (int notch = 0; notch < 40; ++notch) {
        const double before = view->zoom();
        wheelOn(view, QPoint(0, 120), pointer);
        ASSERT_TRUE(waitFor([&] { return !view->isInteracting(); }, 5000));
        if (view->zoom() == before)
            break;
    }
    const QSizeF size = view->size();
    ASSERT_DOUBLE_EQ(view->zoom(), view->maximumAllowedZoom(size));
    ASSERT_GT(std::hypot(view->pan().x(), view->pan().y()), 100.0);
    settleTiles();
    const std::optional<QPointF> centre = view->captureCenterCoordinate();
    const std::optional<PlacedTile> imageryTile = tileAtCentre();
    ASSERT_TRUE(centre && imageryTile);
    ASSERT_EQ(imageryTile->level, 20);
    grab("zoom_limit_before.png");

    // The street map goes one level less deep: the zoom halves about the view's centre.
    const double imageryZoom = view->zoom();
    chooseBasemapAndSettle(ViewerBasemap::openStreetMap);
    EXPECT_NEAR(view->zoom(), imageryZoom / 2.0, imageryZoom * 1e-9);
    const std::optional<QPointF> after = view->captureCenterCoordinate();
    ASSERT_TRUE(after);
    const double scale = mapTransform().scale();
    EXPECT_LT(std::hypot(after->x() - centre->x(), after->y() - centre->y()) * scale, 0.5);
    // The street-map tile drawn at the centre is the one that holds the imagery tile that was there.
    const std::optional<PlacedTile> streetTile = tileAtCentre();
    ASSERT_TRUE(streetTile);
    EXPECT_EQ(streetTile->level, 19);
    EXPECT_EQ(streetTile->column, imageryTile->column / 2);
    EXPECT_EQ(streetTile->row, imageryTile->row / 2);
    grab("zoom_limit_after.png");
}

TEST_F(BasemapWindowTest, TheCreditLineStaysClearOfTheMapButtonsAtEverySize)
{
    struct Case {
        QSize window;
        bool attributes;
        int panelDrag;
    };
    const Case cases[] = {
        {{1280, 820}, true, 0},   {{1280, 820}, false, 0}, {{900, 600}, true, 0},
        {{900, 600}, true, 160},  {{760, 520}, false, 200}, {{1920, 1080}, true, -60},
    };
    for (const ViewerBasemap basemap :
         {ViewerBasemap::openStreetMap, ViewerBasemap::esriSatellite, ViewerBasemap::esriHybrid}) {
        for (const Case& c : cases) {
            const QString what = QStringLiteral("%1 %2x%3 attributes %4 panel %5")
                                     .arg(viewerBasemapLabel(basemap))
                                     .arg(c.window.width())
                                     .arg(c.window.height())
                                     .arg(c.attributes)
                                     .arg(c.panelDrag);
            SCOPED_TRACE(what.toStdString());
            showTiledViewer(c.window);
            map().selectBasemap(basemap);
            ASSERT_TRUE(waitFor([&] { return map().basemap() == basemap; }, 5000));
            if (!c.attributes)
                clickOn(viewer->attributesButton());
            if (c.panelDrag != 0) {
                PanelResizeHandle* handle = viewer->verticalHandle();
                const QPoint middle = handle->rect().center();
                dragOn(handle, middle, middle + QPoint(c.panelDrag, 0));
            }
            settleEvents();
            ASSERT_EQ(viewer->attributesVisible(), c.attributes);
            const QLabel* line = credit();
            ASSERT_NE(line, nullptr);
            const QRect creditRect = inWindow(line);
            // The whole credit lies on the map.
            EXPECT_TRUE(inWindow(&map()).contains(creditRect));
            const QWidget* buttons[] = {viewer->zoomToExtentButton(), viewer->attributesButton(),
                                        visibleChild<BasemapButton>(&map())};
            for (const QWidget* button : buttons) {
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isVisible());
                EXPECT_FALSE(creditRect.intersects(inWindow(button)))
                    << "credit " << creditRect.x() << "," << creditRect.y() << " " << creditRect.width() << "x"
                    << creditRect.height() << " under " << button->toolTip().toStdString();
            }
            viewer->close();
            viewer.reset();
            settleEvents();
        }
    }
}

TEST_F(BasemapWindowTest, AFailedTileShowsGreyThroughATranslucentFill)
{
    const QString path = package(QStringLiteral("Squares.kvx"),
                                 {{QStringLiteral(FORMLOOM_FIXTURES "/shapefile/polygons_pyshp.shp"), "Squares"}});
    failTiles = true;
    showTiledViewer(QSize(1100, 760));
    addThroughRail({path});
    ASSERT_EQ(viewer->layers().size(), 1u);
    const MapLayerSource& layer = viewer->layers()[0];
    chooseBasemapAndSettle(ViewerBasemap::openStreetMap);
    grab("failed_tiles_under_fill.png");

    const QImage shown = onScreen();
    const QPoint inside = map().mapTo(map().window(), mapTransform().point(1, 1).toPoint());
    const QColor fill(layer.style.fillColor);
    const double alpha = layer.style.opacity * layer.style.fillOpacity;
    const auto over = [&](int under, int channel) { return alpha * channel + (1.0 - alpha) * under; };
    const QColor pixel = shown.pixelColor(inside);
    const int grey = qRed(OnlineBasemapTiles::kFailedTileColor);
    EXPECT_NEAR(pixel.red(), over(grey, fill.red()), 1.5);
    EXPECT_NEAR(pixel.green(), over(grey, fill.green()), 1.5);
    EXPECT_NEAR(pixel.blue(), over(grey, fill.blue()), 1.5);
}

TEST_F(BasemapWindowTest, EachBasemapOverARealSetInBothThemes)
{
    const QString path = package(QStringLiteral("Tracts.kvx"), {{realSet(NY8), QStringLiteral("Tracts")}});
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(theme.toStdString());
        showTiledViewer(QSize(1280, 820), brightness);
        addThroughRail({path});
        ASSERT_EQ(viewer->layers().size(), 1u);
        for (const auto& [basemap, name] :
             {std::pair{ViewerBasemap::openStreetMap, "street_map"}, std::pair{ViewerBasemap::esriSatellite, "imagery"},
              std::pair{ViewerBasemap::esriHybrid, "hybrid"}}) {
            chooseBasemapAndSettle(basemap);
            grab(QStringLiteral("%1_%2.png").arg(QLatin1String(name), theme));
        }
        viewer->close();
        viewer.reset();
        root.reset();
        settleEvents();
    }
}
