/*
 * Runs the online basemap tile layer against a loopback HTTP server and checks two things: the
 * pixels of the widget it paints and the server's log of requests. TileRig builds the pieces in
 * order: a tile loader with a temporary cache directory and a transfer timeout, a server address
 * for both services, and the layer, whose widget is then resized. showAndSettle shows a view and
 * pumps events until the layer is settled and the loader has nothing pending. By default each tile
 * is served in a colour worked out from its level, column and row, so a grabbed pixel tells which
 * tile landed there. Other behaviours swap in failures, hangs or special images.
 */
#include "screens/data_viewer/map/online_basemap_tiles.h"

#include "support/loopback_http_server.h"
#include "support/process_events.h"
#include "support/tile_images.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <tuple>

using namespace formloom;
using formloom::test::LoopbackHttpServer;

namespace {

// The view extent every test passes to showView: longitude -180 to 180 and latitude -85 to 85.
const std::array<double, 4> kWorld{-180, -85, 180, 85};
// The colour the layer paints where a tile failed, taken from the class itself so the tests follow
// it.
const QRgb kFailed = OnlineBasemapTiles::kFailedTileColor;
const QRgb kOverlayInk = qRgb(0, 0, 0);

// Zeros throughout stand for a path that matched neither address form.
struct TilePath {
    bool overlay = false;
    int level = 0;
    int column = 0;
    int row = 0;
};

// The tile a request asks for, from either service's address form.
TilePath parseTilePath(const QByteArray& path)
{
    TilePath tile;
    const QString text = QString::fromUtf8(path);
    // The street map form is /level/column/row.png. The imagery form ends in /level/row/column, so
    // captures 2 and 3 swap roles there. The overlay is told apart by World_Boundaries in its
    // path.
    static const QRegularExpression streetMap(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    static const QRegularExpression imagery(QStringLiteral("/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$"));
    if (const auto match = streetMap.match(text); match.hasMatch()) {
        tile = {false, match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
    } else if (const auto match = imagery.match(text); match.hasMatch()) {
        tile = {text.contains(u"World_Boundaries"), match.captured(1).toInt(), match.captured(3).toInt(),
                match.captured(2).toInt()};
    }
    return tile;
}

// Each tile's own colour, so a grab shows which tile landed where.
QRgb tileColor(int level, int column, int row)
{
    // Example: level 2, column 1, row 3 gives (30 + 37, 30 + 159, 30 + 20) = (67, 189, 50).
    return qRgb(30 + (column * 37) % 200, 30 + (row * 53) % 200, 30 + level * 10);
}

// A transparent overlay tile with a black band over its top 32 rows.
QByteArray overlayPng()
{
    // ARGB32 keeps the transparency, so through PNG only the band covers what lies under it.
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, 256, 32, QColor::fromRgb(kOverlayInk));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the test server does for one tile; by default it serves the tile's colour.
using TileBehaviour = std::function<LoopbackHttpServer::Reply(const TilePath&)>;

LoopbackHttpServer::Reply servedTile(const TilePath& tile)
{
    LoopbackHttpServer::Reply reply;
    // Static, so the overlay PNG is encoded once and shared by every reply.
    static const QByteArray overlay = overlayPng();
    reply.body = tile.overlay ? overlay : test::solidPng(QColor::fromRgb(tileColor(tile.level, tile.column, tile.row)));
    return reply;
}

// A tile layer of its own size, fetching from a loopback server that both services point at.
class TileRig {
public:
    explicit TileRig(TileBehaviour behaviour = servedTile, QSize size = QSize(700, 500), int timeoutMs = 15000)
        : server([behaviour](const LoopbackHttpServer::Request& request) {
              return behaviour(parseTilePath(request.path));
          })
    {
        TileImageLoader::Options options;
        options.cacheDirectory = cache.path();
        options.transferTimeoutMs = timeoutMs;
        loader = std::make_shared<TileImageLoader>(options);
        // Both services get the same base address, so street map, imagery and overlay requests all
        // reach this one server and its log.
        servers = OnlineTileServers(server.baseAddress(), server.baseAddress());
        layer = onlineBasemapTilesFactory(loader, servers)(nullptr);
        layer->widget()->resize(size);
    }

    // The cast holds only while the factory hands back an OnlineBasemapTiles.
    OnlineBasemapTiles& tiles() { return static_cast<OnlineBasemapTiles&>(*layer); }

    void showAndSettle(ViewerBasemap basemap, double zoom, QPointF pan = {})
    {
        layer->showView(basemap, kWorld, zoom, pan);
        // Settled alone is not enough; the loader's pending count must also reach zero before the
        // request log is read.
        ASSERT_TRUE(test::processEventsUntil([&] { return tiles().isSettled() && loader->pendingCount() == 0; }));
    }

    // The paths of the tiles the layer shows now.
    std::set<QByteArray> shownPaths()
    {
        std::set<QByteArray> paths;
        // Every tile is addressed in the street map form, whatever the basemap, so these paths
        // match the server log only for street map views.
        for (const PlacedTile& tile : tiles().tiles())
            paths.insert(QUrl(servers.tileAddress(ViewerBasemap::openStreetMap, tile.level, tile.column, tile.row))
                             .path()
                             .toUtf8());
        return paths;
    }

    QImage grab(const QString& name)
    {
        // Converting to RGB32 drops alpha, so pixels compare directly with qRgb values. A copy is
        // saved under the test output directory for inspection.
        const QImage image = layer->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT "/basemap"));
        image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/basemap/") + name + ".png");
        return image;
    }

    // Members are destroyed in reverse order: the layer goes first, then the loader, then the
    // server, and the cache directory last.
    QTemporaryDir cache;
    LoopbackHttpServer server;
    OnlineTileServers servers;
    std::shared_ptr<TileImageLoader> loader;
    std::unique_ptr<BasemapTileLayer> layer;
};

// The centre of a tile's rectangle as far as the view shows it, or nothing when it shows none.
std::optional<QPoint> visibleCentre(const PlacedTile& tile, QSize view)
{
    // Each side is shrunk by 2 px to stay clear of a neighbour's edge, and the result is clipped
    // to the view. A tile whose visible part is under 4 px either way is skipped rather than
    // sampled.
    const QRect shown = tile.rect.toAlignedRect().adjusted(2, 2, -2, -2).intersected(QRect(QPoint(0, 0), view));
    if (shown.width() < 4 || shown.height() < 4)
        return std::nullopt;
    return shown.center();
}

std::set<QByteArray> pathsOf(const LoopbackHttpServer& server)
{
    const QList<QByteArray> paths = server.paths();
    return {paths.begin(), paths.end()};
}

} // namespace

TEST(OnlineBasemapTiles, PlacesEachTileWhereTheViewTransformPutsIt)
{
    for (const ViewerBasemap basemap : {ViewerBasemap::openStreetMap, ViewerBasemap::esriSatellite}) {
        SCOPED_TRACE(viewerBasemapLabel(basemap).toStdString());
        TileRig rig;
        // Zoom 3 with an off-centre pan, so the tiles do not line up with the view's edges.
        rig.showAndSettle(basemap, 3, QPointF(40, -25));
        const QImage image = rig.grab(viewerBasemapLabel(basemap));
        ASSERT_FALSE(rig.tiles().tiles().empty());
        int checked = 0;
        for (const PlacedTile& tile : rig.tiles().tiles()) {
            const std::optional<QPoint> centre = visibleCentre(tile, image.size());
            if (!centre)
                continue;
            SCOPED_TRACE(testing::Message() << tile.level << "/" << tile.column << "/" << tile.row);
            EXPECT_EQ(image.pixel(*centre), tileColor(tile.level, tile.column, tile.row));
            ++checked;
        }
        EXPECT_GE(checked, 4);
        // One request per placed tile: nothing is fetched twice and nothing beyond the tiles
        // placed.
        EXPECT_EQ(rig.server.requestCount(), static_cast<int>(rig.tiles().tiles().size()));
    }
}

TEST(OnlineBasemapTiles, FailedTilesShowTheFailedColourAndFailedOverlaysNothing)
{
    // Column 1 is missing, column 2 is not an image; the overlay fails in row 1.
    TileRig rig(
        [](const TilePath& tile) {
            LoopbackHttpServer::Reply reply = servedTile(tile);
            if (tile.overlay && tile.row == 1)
                reply.status = 404;
            else if (!tile.overlay && tile.column == 1)
                reply = {404, "text/html", "<h1>Not Found</h1>"};
            else if (!tile.overlay && tile.column == 2)
                reply.body = "these bytes are no picture";
            return reply;
        },
        QSize(1100, 1100));
    // The whole world in view: the 16 tiles of level 2.
    rig.showAndSettle(ViewerBasemap::esriHybrid, 1);
    ASSERT_EQ(rig.tiles().tiles().size(), 16u);
    const QImage image = rig.grab("hybrid_failures");
    int checked = 0;
    for (const PlacedTile& tile : rig.tiles().tiles()) {
        const std::optional<QPoint> centre = visibleCentre(tile, image.size());
        // A point 6 px below the tile's top edge at its middle, inside the overlay's 32-row black
        // band.
        const QPoint band = tile.rect.topLeft().toPoint() + QPoint(int(tile.rect.width() / 2), 6);
        if (!centre || !image.rect().contains(band))
            continue;
        SCOPED_TRACE(testing::Message() << tile.level << "/" << tile.column << "/" << tile.row);
        const bool imageryFails = tile.column == 1 || tile.column == 2;
        EXPECT_EQ(image.pixel(*centre), imageryFails ? kFailed : tileColor(tile.level, tile.column, tile.row));
        // The overlay's band shows over imagery and over grey alike, unless the overlay failed.
        const QRgb under = imageryFails ? kFailed : tileColor(tile.level, tile.column, tile.row);
        // Where the overlay of row 1 failed, the band point shows whatever lies under it: the tile
        // colour or the failed grey.
        EXPECT_EQ(image.pixel(band), tile.row == 1 ? under : kOverlayInk);
        ++checked;
    }
    // Every one of the 16 tiles and its band point must fit in the 1100 px view, so none may be
    // skipped.
    EXPECT_EQ(checked, 16);
}

TEST(OnlineBasemapTiles, PanningWithinALevelFetchesOnlyTheTilesThatComeIntoView)
{
    TileRig rig;
    rig.showAndSettle(ViewerBasemap::openStreetMap, 6);
    std::set<QByteArray> shown = rig.shownPaths();
    EXPECT_EQ(pathsOf(rig.server), shown);
    // A small shift, long shifts across and down, then a 1 px change that may bring in nothing
    // new.
    for (const QPointF pan : {QPointF(9, -6), QPointF(-300, -6), QPointF(-310, 200), QPointF(-310, 201)}) {
        SCOPED_TRACE(testing::Message() << "pan " << pan.x() << "," << pan.y());
        const int before = rig.server.requestCount();
        rig.showAndSettle(ViewerBasemap::openStreetMap, 6, pan);
        const std::set<QByteArray> now = rig.shownPaths();
        std::set<QByteArray> entering;
        std::set_difference(now.begin(), now.end(), shown.begin(), shown.end(),
                            std::inserter(entering, entering.end()));
        const QList<QByteArray> paths = rig.server.paths();
        // The requests made since this pan must be exactly the tiles that newly came into view.
        EXPECT_EQ(std::set<QByteArray>(paths.begin() + before, paths.end()), entering);
        // Counting as well catches a repeated request, which the set comparison on the line before
        // would hide.
        EXPECT_EQ(paths.size() - before, static_cast<qsizetype>(entering.size()));
        shown = now;
    }
}

TEST(OnlineBasemapTiles, AsksForAtMostTwiceTheTilesAViewCanHold)
{
    const QSize size(1024, 768);
    // For 1024 × 768: 2 × (4 + 3) × (3 + 3) = 84. The hybrid basemap fetches imagery and an
    // overlay per tile, as the next check shows, which is why the bound doubles.
    const int bound = int(2 * (size.width() / 256.0 + 3) * (size.height() / 256.0 + 3));
    // The zoom runs from below 1 to very deep, to catch tile counts that blow up at either end.
    for (const double zoom : {0.5, 1.0, 2.7, 40.0, 1234.5, 176000.0}) {
        SCOPED_TRACE(zoom);
        TileRig rig(servedTile, size);
        rig.showAndSettle(ViewerBasemap::esriHybrid, zoom, QPointF(17, 11));
        EXPECT_LE(rig.server.requestCount(), bound);
        EXPECT_EQ(rig.server.requestCount(), static_cast<int>(2 * rig.tiles().tiles().size()));
    }
}

// The server holds every request open and never answers.
LoopbackHttpServer::Reply hungTile(const TilePath&)
{
    LoopbackHttpServer::Reply reply;
    reply.hang = true;
    return reply;
}

TEST(OnlineBasemapTiles, AHungServerLeavesTheUiRunningAndTilesThatLeaveAreAborted)
{
    TileRig rig(hungTile);
    // Calls showView directly, since a hung view never settles.
    rig.tiles().showView(ViewerBasemap::openStreetMap, kWorld, 6, {});
    bool timerFired = false;
    // The single-shot timer firing while requests hang shows the event loop is still turning.
    QTimer::singleShot(1, [&] { timerFired = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return timerFired && rig.server.unansweredRequests() > 0; }));
    EXPECT_FALSE(rig.tiles().isSettled());
    rig.grab("hung_loading");

    // Another level: every hung fetch of the old level is aborted; only the new level's wait.
    rig.tiles().showView(ViewerBasemap::openStreetMap, kWorld, 2, {});
    const int newCount = static_cast<int>(rig.tiles().tiles().size());
    // The street map path prefix of the new level, such as "/1/".
    const QByteArray newLevel = '/' + QByteArray::number(rig.tiles().tiles().front().level) + '/';
    // Checked straight after showView: the old level's fetches must already be gone from the
    // loader, not merely on their way out.
    EXPECT_EQ(rig.loader->pendingCount(), newCount);
    const auto onlyNewLevelWaits = [&] {
        const QList<QByteArray> paths = rig.server.paths();
        const auto newPaths = std::count_if(paths.begin(), paths.end(),
                                            [&](const QByteArray& path) { return path.startsWith(newLevel); });
        // Holds once the server has seen every new-level path and only that many requests remain
        // open.
        return newPaths == newCount && rig.server.unansweredRequests() == newCount;
    };
    EXPECT_TRUE(test::processEventsUntil(onlyNewLevelWaits))
        << rig.server.paths().join(' ').constData() << " unanswered " << rig.server.unansweredRequests();
}

TEST(OnlineBasemapTiles, TilesThatTimeOutShowTheFailedColour)
{
    // A 200 ms transfer timeout, so the hung fetches fail and the view settles.
    TileRig rig(hungTile, QSize(700, 500), 200);
    rig.showAndSettle(ViewerBasemap::openStreetMap, 1);
    const QImage image = rig.grab("hung_timed_out");
    for (const PlacedTile& tile : rig.tiles().tiles()) {
        const std::optional<QPoint> centre = visibleCentre(tile, image.size());
        ASSERT_TRUE(centre);
        // At zoom 1 every tile has a visible centre, and each one must show the failed colour.
        EXPECT_EQ(image.pixel(*centre), kFailed);
    }
}

TEST(OnlineBasemapTiles, KeepsThePreviousPictureWhileTheNextLevelLoads)
{
    // Atomic, because the server's behaviour reads the flag while the test holds it.
    std::atomic<bool> holdLevel3{true};
    TileRig rig([&holdLevel3](const TilePath& tile) {
        LoopbackHttpServer::Reply reply = servedTile(tile);
        reply.hang = tile.level == 3 && holdLevel3;
        return reply;
    });
    // Zoom 2 shows level 1 tiles, the picture to be kept.
    rig.showAndSettle(ViewerBasemap::openStreetMap, 2);
    ASSERT_EQ(rig.tiles().tiles().front().level, 1);
    // Zoom 4 needs level 3, whose requests hang.
    rig.tiles().showView(ViewerBasemap::openStreetMap, kWorld, 4, {});
    test::processPendingEvents();
    const QImage during = rig.grab("during_level_change");
    // Until level 3 arrives, each point shows the level-1 tile under it, enlarged.
    const DataMapTransform transform(QSizeF(700, 500), kWorld, {}, true, 4);
    for (const QPoint point : {QPoint(20, 20), QPoint(680, 30), QPoint(340, 260), QPoint(30, 480), QPoint(690, 490)}) {
        SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
        const QPointF display = transform.projectedAtScreen(point);
        // Level 1 is a 2 × 2 grid over display coordinates 0 to 1. Rows count from the top, so y
        // is flipped. Example: display (0.3, 0.8) gives column 0, row 0.
        const int column = static_cast<int>(std::floor(display.x() * 2));
        const int row = static_cast<int>(std::floor((1 - display.y()) * 2));
        EXPECT_EQ(during.pixel(point), tileColor(1, column, row));
    }

    // holdLevel3 is never cleared, so the server never answers the level-3 requests. The open
    // count can reach zero only by the client closing them.
    rig.tiles().showView(ViewerBasemap::none, kWorld, 4, {});
    EXPECT_TRUE(rig.tiles().tiles().empty());
    EXPECT_EQ(rig.loader->pendingCount(), 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return rig.server.unansweredRequests() == 0; }))
        << rig.server.unansweredRequests() << " open, " << rig.server.requestCount() << " requests";
}

TEST(OnlineBasemapTiles, TilesDrawnAtAnotherSizeAreFilteredSmoothly)
{
    // The single tile of level 0, red on its western half and blue on its eastern half,
    // shown about 1.8 times its size.
    const QRgb west = qRgb(220, 20, 20);
    const QRgb east = qRgb(20, 20, 220);
    // The behaviour ignores the path, so every tile gets the same two-colour image.
    TileRig rig([&](const TilePath&) {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(west);
        QPainter(&image).fillRect(128, 0, 128, 256, QColor::fromRgb(east));
        LoopbackHttpServer::Reply reply;
        QBuffer buffer(&reply.body);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return reply;
    });
    rig.showAndSettle(ViewerBasemap::openStreetMap, 1);
    ASSERT_EQ(rig.tiles().tiles().size(), 1u);
    const QRectF rect = rig.tiles().tiles().front().rect;
    // Wider than 300 px, so the 256 px tile is drawn enlarged.
    ASSERT_GT(rect.width(), 300.0);
    const QImage image = rig.grab("smooth_two_colours");
    const int y = static_cast<int>(rect.center().y());
    const int middle = static_cast<int>(rect.center().x());
    // Twenty pixels either side of the border the colours are still pure.
    EXPECT_EQ(image.pixel(middle - 20, y), west);
    EXPECT_EQ(image.pixel(middle + 20, y), east);
    // Across the border the colours blend: a pixel there is neither of them.
    int blended = 0;
    for (int x = middle - 4; x <= middle + 4; ++x) {
        const QRgb pixel = image.pixel(x, y);
        // A blend is neither colour yet keeps both red and blue above 30, so it has something of
        // each side.
        if (pixel != west && pixel != east && qRed(pixel) > 30 && qBlue(pixel) > 30)
            ++blended;
    }
    EXPECT_GE(blended, 1);
}
