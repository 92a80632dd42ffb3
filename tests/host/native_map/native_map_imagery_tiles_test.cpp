/*
 * Checks the imagery tile layer in two parts. Pure grid functions pick a level from the world's
 * width in pixels, find the global tile numbers that cover a frame with one tile of margin, and
 * build tile keys and addresses. A NativeMapImageryTiles instance then fetches from a loopback
 * HTTP server, whose reply to each request is chosen from the level, column and row read out of
 * the request's path. Each frame, scheduleTiles queues at most 24 jobs for worker downloads;
 * decoded images wait until uploadTiles moves them into the cache, and drawTiles paints from that
 * cache. Each ImageryRig counts the frames the tiles ask for through their callback. Downloads
 * finish on other threads, so the tests wait on job, key and request counters instead of sleeping.
 */
#include "native_map/native_map_imagery_tiles.h"

#include "support/loopback_http_server.h"
#include "support/tile_images.h"
#include "support/wait_until.h"

#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace formloom;
using formloom::test::LoopbackHttpServer;
using formloom::test::waitUntil;

namespace {

// The whole world drawn 512 pixels wide from the frame's top-left corner: level 1, four tiles.
NativeMapImageryView worldView()
{
    NativeMapImageryView view;
    view.width = 512;
    view.height = 512;
    // With no offset the world's top-left sits at the frame's origin, so a level-1 tile at
    // (column, row) covers pixels 256·column to 256·column + 256 in each direction.
    view.scale = 512;
    return view;
}

// The world 2048 pixels wide: level 3, 64 tiles in view.
NativeMapImageryView largeView()
{
    NativeMapImageryView view;
    // 2048 / 256 = 8 = 2^3 tiles across, more than one frame may queue at once.
    view.width = view.height = 2048;
    view.scale = 2048;
    return view;
}

// The tile a request asked for, read back from its path; -1 in every field means the path did not
// match.
struct TileAsked {
    int level = -1;
    int column = -1;
    int row = -1;
};

TileAsked parse(const QByteArray& path)
{
    static const QRegularExpression pattern(
        QStringLiteral("^/ArcGIS/rest/services/World_Imagery/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$"));
    const auto match = pattern.match(QString::fromUtf8(path));
    if (!match.hasMatch())
        return {};
    // The path carries level/row/column, so captures 3 and 2 are swapped into the struct's
    // column-then-row order, the same order tile keys use.
    return {match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt()};
}

QRgb colorOf(int column, int row)
{
    // Each level-1 tile gets its own colour: columns 0 and 1 give red 40 and 130, and rows 0 and 1
    // give green 200 and 110, so a single pixel tells which tile was drawn there.
    return qRgb(40 + column * 90, 200 - row * 90, 120);
}

LoopbackHttpServer::Reply colouredTile(const TileAsked& tile)
{
    LoopbackHttpServer::Reply reply;
    reply.body = test::solidPng(QColor::fromRgb(colorOf(tile.column, tile.row)));
    return reply;
}

LoopbackHttpServer::Reply hungTile(const TileAsked&)
{
    LoopbackHttpServer::Reply reply;
    // The server never answers this request, so it keeps a worker busy until a time-out or a
    // teardown frees it.
    reply.hang = true;
    return reply;
}

using Behaviour = std::function<LoopbackHttpServer::Reply(const TileAsked&)>;

// Imagery tiles fetched from a loopback server, counting the frames they ask for.
struct ImageryRig {
    // The server copies the behaviour and runs it on each request. tiles is built after server
    // because members are built in declaration order and tiles needs the server's address. frames
    // is atomic because the tests read it while downloads run on other threads.
    explicit ImageryRig(Behaviour behaviour = colouredTile, NativeMapImageryHttpLimits limits = {})
        : server([behaviour](const LoopbackHttpServer::Request& request) { return behaviour(parse(request.path)); }),
          tiles(std::make_unique<NativeMapImageryTiles>([this] { ++frames; },
                                                        NativeMapImageryOptions{server.baseAddress(), limits}))
    {}

    // Switches the mode on and schedules the tiles of the whole world.
    void scheduleWorld()
    {
        // Enabling comes first because scheduling while the mode is off queues nothing.
        tiles->setEnabled(true);
        tiles->scheduleTiles(worldView());
    }

    // Waits until no job is queued or running.
    bool idle() const
    {
        // True once both counters are zero at the same moment, false if waitUntil gives up first.
        return waitUntil([&] { return tiles->queuedJobs() == 0 && tiles->runningJobs() == 0; });
    }

    // Members are destroyed in reverse order, so the tiles go first and stop their workers while
    // the server and the counter they use still exist.
    LoopbackHttpServer server;
    std::atomic<int> frames{0};
    std::unique_ptr<NativeMapImageryTiles> tiles;
};

} // namespace

TEST(NativeMapImageryGrid, TakesTheLevelFromTheWorldWidthInPixels)
{
    struct Case {
        double worldPixels;
        int level;
    };
    const Case cases[] = {
        {1000, 1},
        {511, 0},
        {512, 1},
        {0, 0},
        {-3, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {256.0 * 4096, 12},
        {134217728, 19},
        {134217727, 18},
        {1e15, 19},
        {std::numeric_limits<double>::infinity(), 19},
    };
    // The table matches floor(log2(worldPixels / 256)) clamped to 0..19. For example, 1000 / 256 ≈
    // 3.9 gives 1, 2^27 / 256 = 2^19 gives 19, and one pixel fewer gives 18. NaN, zero and
    // negative widths give 0, and infinity gives 19.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldPixels);
        EXPECT_EQ(nativeMapImageryLevel(c.worldPixels), c.level);
    }
}

TEST(NativeMapImageryGrid, CoversTheFrameWithAMarginInGlobalTileNumbers)
{
    struct Case {
        const char* name;
        NativeMapImageryView view;
        NativeMapImageryRange expected;
    };
    // A city-sized stream (0.001 units wide) whose minimum corner is (0.5, 0.3), fitted into
    // 1000 pixels with the renderer's 20-pixel margin: the world is 960,000 pixels wide.
    NativeMapImageryView city{1000, 1000, 960000, 20, 20, 0, 0.001, 0.5, 0.3};
    NativeMapImageryView beyondEast = worldView();
    beyondEast.offsetX = -3000;
    // At level 11 a tile is 960000 / 2048 = 468.75 pixels wide. The frame's left edge falls in
    // column 1023 and its right edge, 980 pixels past column 1024, falls in 1026; one tile of
    // margin on each side gives 1022..1027, and rows 1431..1433 widen the same way to 1430..1434.
    // A world drawn 3000 pixels left of the frame leaves only its last column, 1.
    const Case cases[] = {
        {"whole world", worldView(), {1, 0, 1, 0, 1}},
        {"city", city, {11, 1022, 1027, 1430, 1434}},
        {"beyond the eastern edge", beyondEast, {1, 1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NativeMapImageryRange range = nativeMapImageryRange(c.view);
        EXPECT_EQ(range.level, c.expected.level);
        EXPECT_EQ(range.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(range.lastColumn, c.expected.lastColumn);
        EXPECT_EQ(range.firstRow, c.expected.firstRow);
        EXPECT_EQ(range.lastRow, c.expected.lastRow);
    }
    // A tile lands where the layers' transform puts its corners.
    EXPECT_EQ(nativeMapImageryTileRect(worldView(), 1, 1, 0), QRectF(256, 0, 256, 256));
    const QRectF cityTile = nativeMapImageryTileRect(city, 11, 1024, 1433);
    // Column 1024 of 2048 sits at x = 0.5 in world units, which is the stream's minimum, so its
    // left edge lands on the 20-pixel margin. Rows count down from the world's top at 1, hence 1 -
    // row / 2048.
    EXPECT_NEAR(cityTile.left(), 20 + (1024 / 2048.0 - 0.5) * 960000, 1e-6);
    EXPECT_NEAR(cityTile.top(), 20 + (0.001 - (1 - 1433 / 2048.0 - 0.3)) * 960000, 1e-6);
    EXPECT_NEAR(cityTile.width(), 960000 / 2048.0, 1e-6);
}

TEST(NativeMapImageryGrid, KeysAndAddressesTakeTheirNumbersInTheirOwnOrder)
{
    // The key reads level/column/row, while the address path reads level/row/column.
    EXPECT_EQ(nativeMapImageryTileKey(5, 17, 11), "5/17/11");
    EXPECT_EQ(nativeMapImageryTileUrl(QStringLiteral("https://server.arcgisonline.com"), 5, 17, 11),
              "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/5/11/17");
    EXPECT_EQ(NativeMapImageryOptions().baseAddress, "https://server.arcgisonline.com");
}

TEST(NativeMapImageryTiles, TakesOnlyAPlainBaseAddressFromItsSetting)
{
    struct Case {
        QString setting;
        QString used;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://imagery.example.org", "https://imagery.example.org"},
        {"https://imagery.example.org/tiles?x=", "https://server.arcgisonline.com"},
        {"file:///tmp", "https://server.arcgisonline.com"},
        {"", "https://server.arcgisonline.com"},
    };
    // A trailing slash is dropped, while an address with a path and query, a file address or an
    // empty setting falls back to the default base address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        // No frame callback is given, since reading the base address needs none.
        const NativeMapImageryTiles tiles({}, NativeMapImageryOptions{c.setting, {}});
        EXPECT_EQ(tiles.baseAddress(), c.used);
    }
}

TEST(NativeMapImageryTiles, DownloadsDecodesCachesAndDrawsTheTilesOfTheView)
{
    ImageryRig rig;
    // setEnabled returns whether the state changed, so switching off when already off and on when
    // already on both return false.
    EXPECT_FALSE(rig.tiles->setEnabled(false));
    rig.tiles->scheduleTiles(worldView());
    // Scheduling while switched off queues nothing.
    EXPECT_EQ(rig.tiles->queuedJobs(), 0u);
    ASSERT_TRUE(rig.tiles->setEnabled(true));
    EXPECT_FALSE(rig.tiles->setEnabled(true));
    rig.tiles->scheduleTiles(worldView());
    // decodedTiles counts images decoded by the workers but not yet uploaded.
    ASSERT_TRUE(waitUntil([&] { return rig.tiles->decodedTiles() == 4; }));
    // A decoded tile asks for a frame through the rig's callback.
    EXPECT_GE(rig.frames.load(), 1);
    // A tile that is decoded is not asked for again.
    rig.tiles->scheduleTiles(worldView());
    rig.tiles->uploadTiles();
    EXPECT_EQ(rig.tiles->decodedTiles(), 0u);
    EXPECT_EQ(rig.tiles->cachedTiles(), 4u);
    EXPECT_TRUE(rig.tiles->isCached("1/1/0"));
    // Cached tiles are skipped as well: nothing is queued, and the server still saw only four
    // requests.
    rig.tiles->scheduleTiles(worldView());
    EXPECT_EQ(rig.tiles->queuedJobs(), 0u);
    EXPECT_EQ(rig.server.requestCount(), 4);

    QImage frame(512, 512, QImage::Format_ARGB32_Premultiplied);
    // A white background makes a missing or misplaced tile show up as a wrong pixel.
    frame.fill(Qt::white);
    {
        QPainter painter(&frame);
        painter.scale(3, 3); // the layers' transform must not reach the tiles
        rig.tiles->drawTiles(painter, worldView());
    }
    frame.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/native_imagery_world.png"));
    // Sampling each tile's centre at 128 + 256·n checks that every tile was drawn and that the
    // painter's 3× scale was ignored; with the scale applied, tile (1, 0) would land at x 768,
    // outside the frame.
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(frame.pixel(128 + 256 * column, 128 + 256 * row), colorOf(column, row)) << column << "," << row;
    }
    const LoopbackHttpServer::Request first = rig.server.requests().front();
    // The first request carries the user agent and image accept list the downloads set, and asks
    // for a level-1 tile.
    EXPECT_EQ(first.headers.value("user-agent"), "LumecartaOne/NativeBasemap");
    EXPECT_EQ(first.headers.value("accept"), "image/png,image/jpeg,image/webp,*/*");
    EXPECT_EQ(parse(first.path).level, 1);
}

TEST(NativeMapImageryTiles, AFailedTileIsScheduledAgainByALaterFrame)
{
    std::atomic<int> asked{0};
    ImageryRig rig([&asked](const TileAsked& tile) {
        LoopbackHttpServer::Reply reply = colouredTile(tile);
        // The server's thread increments asked, hence the atomic; replies 0 to 3 fail with 404, so
        // the whole first round fails.
        if (asked++ < 4)
            reply.status = 404;
        return reply;
    });
    rig.scheduleWorld();
    ASSERT_TRUE(rig.idle());
    EXPECT_EQ(rig.server.requestCount(), 4);
    // A failed tile leaves no decoded image and no remembered failure, and its key is released.
    EXPECT_EQ(rig.tiles->decodedTiles(), 0u);
    rig.tiles->scheduleTiles(worldView());
    ASSERT_TRUE(waitUntil([&] { return rig.tiles->decodedTiles() == 4; }));
    // The second frame asks for all four tiles again, and this time they succeed.
    EXPECT_EQ(rig.server.requestCount(), 8);
}

TEST(NativeMapImageryTiles, DropsOversizedBodiesHugeOrWrongSizedImagesAndNonImages)
{
    // While the server's one thread writes the 50 MiB body the other requests wait to be
    // read; on a loaded machine, or under a sanitizer, that outlasts the usual time-outs, and
    // a request the server never read would show nothing about what is dropped.
    NativeMapImageryHttpLimits patient;
    patient.resolveTimeoutMs = patient.connectTimeoutMs = 60'000;
    patient.sendTimeoutMs = patient.receiveTimeoutMs = 60'000;
    ImageryRig rig(
        [](const TileAsked& tile) {
            LoopbackHttpServer::Reply reply;
            // One bad reply per tile: an oversized body, a PNG whose header claims 30000 × 30000
            // pixels, an HTML page, and a valid PNG that is only 128 pixels square.
            if (tile.column == 0 && tile.row == 0)
                reply.body = QByteArray(50 * 1024 * 1024, '\x89');
            else if (tile.column == 1 && tile.row == 0)
                reply.body = test::pngDeclaringSize(30000, 30000);
            else if (tile.column == 0 && tile.row == 1)
                reply.body = "<html>not a tile</html>";
            else
                reply.body = test::solidPng(Qt::red, 128, 128);
            return reply;
        },
        patient);
    rig.scheduleWorld();
    ASSERT_TRUE(rig.idle());
    EXPECT_EQ(rig.server.requestCount(), 4);
    EXPECT_EQ(rig.tiles->decodedTiles(), 0u);
    // Since no tile reached decoding, no frame was asked for either.
    EXPECT_EQ(rig.frames.load(), 0);
}

TEST(NativeMapImageryTiles, SlowRepliesArriveAndRepliesPastTheTimeOutAreDropped)
{
    ImageryRig slow([](const TileAsked& tile) {
        LoopbackHttpServer::Reply reply = colouredTile(tile);
        // 600 ms is slow but stays inside the default limits, so all four tiles still arrive.
        reply.delayMs = 600;
        return reply;
    });
    slow.scheduleWorld();
    EXPECT_TRUE(waitUntil([&] { return slow.tiles->decodedTiles() == 4; }));

    NativeMapImageryHttpLimits impatient;
    impatient.receiveTimeoutMs = 150;
    impatient.sendTimeoutMs = 150;
    // A server that never replies, tested against 150 ms send and receive time-outs.
    ImageryRig late(hungTile, impatient);
    late.scheduleWorld();
    ASSERT_TRUE(late.idle());
    EXPECT_EQ(late.tiles->decodedTiles(), 0u);
    // Giving up closes the workers' connections, so no request is left waiting on the server.
    EXPECT_TRUE(waitUntil([&] { return late.server.unansweredRequests() == 0; }));
}

TEST(NativeMapImageryTiles, ADownloadEndsAtItsOverallDeadlineWhileTheServerTrickles)
{
    // The default deadline is the sum of the four time-outs, and follows them.
    NativeMapImageryHttpLimits limits;
    EXPECT_EQ(limits.deadlineMs(), 2500 + 2500 + 5000 + 5000);
    limits.resolveTimeoutMs = limits.connectTimeoutMs = 60'000;
    EXPECT_EQ(limits.deadlineMs(), 60'000 + 60'000 + 5000 + 5000);

    // A byte every 20 ms keeps every time-out of a read from running out; the body would
    // take half a minute.
    limits = {};
    limits.overallTimeoutMs = 300;
    ImageryRig rig(
        [](const TileAsked& tile) {
            LoopbackHttpServer::Reply reply = colouredTile(tile);
            // The padding gives 1500 × 20 ms = 30 s of trickling, against an overall deadline of
            // 300 ms.
            reply.body += QByteArray(1500, '\0');
            reply.trickleMs = 20;
            return reply;
        },
        limits);
    rig.scheduleWorld();
    ASSERT_TRUE(waitUntil([&] { return rig.server.requestCount() == 4; }, std::chrono::seconds(10)));
    // pendingKeys reaching zero shows that every key was released once its download was cut off.
    EXPECT_TRUE(waitUntil([&] { return rig.tiles->runningJobs() == 0 && rig.tiles->pendingKeys() == 0; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(rig.tiles->decodedTiles(), 0u);
    EXPECT_EQ(rig.frames.load(), 0);
    // The workers let go of the connections, and a later frame asks for the tiles again.
    EXPECT_TRUE(waitUntil([&] { return rig.server.unansweredRequests() == 0; }, std::chrono::seconds(5)));
    rig.tiles->scheduleTiles(worldView());
    EXPECT_TRUE(waitUntil([&] { return rig.server.requestCount() == 8; }, std::chrono::seconds(5)));
}

TEST(NativeMapImageryTiles, SwitchingOffDropsArrivingTilesAndEmptiesTheCache)
{
    // The server's thread reads delay, hence the atomic; it starts at 0, so the first round is
    // answered at once.
    std::atomic<int> delay{0};
    ImageryRig rig([&delay](const TileAsked& tile) {
        LoopbackHttpServer::Reply reply = colouredTile(tile);
        reply.delayMs = delay;
        return reply;
    });
    rig.tiles->setEnabled(true);
    rig.tiles->scheduleTiles(worldView());
    ASSERT_TRUE(waitUntil([&] { return rig.tiles->decodedTiles() == 4; }));
    rig.tiles->uploadTiles();
    ASSERT_EQ(rig.tiles->cachedTiles(), 4u);
    // Switching off empties the cache at once, not on a later frame.
    rig.tiles->setEnabled(false);
    EXPECT_EQ(rig.tiles->cachedTiles(), 0u);

    // On again: every tile is downloaded anew; off while they are on their way: all dropped.
    delay = 400;
    rig.tiles->setEnabled(true);
    rig.tiles->scheduleTiles(worldView());
    // All four requests are in flight at once, and the server holds each one for 400 ms.
    ASSERT_TRUE(waitUntil([&] { return rig.server.unansweredRequests() == 4; }));
    const int framesBefore = rig.frames;
    // Switched off while all four downloads are under way.
    rig.tiles->setEnabled(false);
    // Waiting until the server has answered all eight requests means every tile that was going to
    // arrive has arrived before the counts are read.
    ASSERT_TRUE(waitUntil([&] { return rig.server.requestCount() == 8 && rig.server.unansweredRequests() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return rig.tiles->runningJobs() == 0; }));
    EXPECT_EQ(rig.tiles->decodedTiles(), 0u);
    // Tiles dropped after switching off ask for no frame.
    EXPECT_EQ(rig.frames.load(), framesBefore);
}

TEST(NativeMapImageryTiles, QueuesAtMostTwentyFourJobsAFrame)
{
    // Hung replies keep each worker stuck on its first job, so the jobs left in the queue can be
    // counted.
    ImageryRig rig(hungTile);
    const NativeMapImageryView large = largeView();
    rig.tiles->setEnabled(true);
    rig.tiles->scheduleTiles(large);
    // The view holds 64 tiles, but one frame takes only 24 keys.
    EXPECT_EQ(rig.tiles->pendingKeys(), 24u);
    EXPECT_TRUE(waitUntil([&] { return rig.server.unansweredRequests() == NativeMapImageryTiles::kWorkerCount; }));
    EXPECT_EQ(rig.tiles->queuedJobs(), 24u - NativeMapImageryTiles::kWorkerCount);
    // A later frame fills the queue up again with other tiles.
    rig.tiles->scheduleTiles(large);
    EXPECT_EQ(rig.tiles->queuedJobs(), 24u);
    // The second frame tops the queue back up to 24 by adding kWorkerCount new tiles, and
    // pendingKeys counts these together with the kWorkerCount hung ones.
    EXPECT_EQ(rig.tiles->pendingKeys(), 24u + NativeMapImageryTiles::kWorkerCount);
}

TEST(NativeMapImageryTiles, TeardownAbortsDownloadsInsteadOfWaitingForThem)
{
    NativeMapImageryHttpLimits patient;
    // Ten-minute time-outs mean that only aborting can end these downloads in time.
    patient.resolveTimeoutMs = patient.connectTimeoutMs = 600000;
    patient.sendTimeoutMs = patient.receiveTimeoutMs = 600000;
    ImageryRig rig(hungTile, patient);
    const NativeMapImageryView large = largeView();
    rig.tiles->setEnabled(true);
    rig.tiles->scheduleTiles(large);
    ASSERT_TRUE(waitUntil([&] { return rig.server.unansweredRequests() == NativeMapImageryTiles::kWorkerCount; }));
    std::atomic<bool> gone{false};
    // Destroying the tiles on another thread lets the main thread stop waiting after 30 s instead
    // of hanging the test if the destructor waited on the downloads.
    std::thread teardown([&] {
        rig.tiles.reset();
        gone = true;
    });
    // Waiting out the downloads would take ten minutes.
    const bool ended = waitUntil([&] { return gone.load(); }, std::chrono::seconds(30));
    teardown.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(waitUntil([&] { return rig.server.unansweredRequests() == 0; }));
    // The teardown started no queued job: the server only ever saw the downloads already running.
    EXPECT_EQ(rig.server.requestCount(), NativeMapImageryTiles::kWorkerCount);
}
