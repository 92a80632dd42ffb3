#include "native_map/native_map_imagery_basemap.h"
#include "native_map/native_map_renderer.h"

#include "host/native_map/lcn1_bytes.h"
#include "map_view/online_tile_servers.h"
#include "support/loopback_http_server.h"
#include "support/tile_images.h"
#include "support/wait_until.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace formloom;
using formloom::test::Lcn1Bytes;
using formloom::test::LoopbackHttpServer;
using formloom::test::waitUntil;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;

// Tiles coloured by their column and row, so a pixel tells which tile landed on it.
QRgb colorOf(int column, int row)
{
    return qRgb(40 + column * 90, 200 - row * 90, 120);
}

LoopbackHttpServer::Reply colouredTile(const LoopbackHttpServer::Request& request)
{
    static const QRegularExpression pattern(
        QStringLiteral("^/ArcGIS/rest/services/World_Imagery/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$"));
    const auto match = pattern.match(QString::fromUtf8(request.path));
    LoopbackHttpServer::Reply reply;
    if (!match.hasMatch()) {
        reply.status = 404;
        return reply;
    }
    reply.body = test::solidPng(QColor::fromRgb(colorOf(match.captured(3).toInt(), match.captured(2).toInt())));
    return reply;
}

LoopbackHttpServer::Reply hungTile(const LoopbackHttpServer::Request&)
{
    LoopbackHttpServer::Reply reply;
    reply.hang = true;
    return reply;
}

// Every kind of answer a tile can get, by the tile's address: at once, late, not found or never.
LoopbackHttpServer::Reply mixedTile(const LoopbackHttpServer::Request& request)
{
    LoopbackHttpServer::Reply reply = colouredTile(request);
    switch (qHash(request.path) % 4) {
    case 0:
        break;
    case 1:
        reply.delayMs = 30;
        break;
    case 2:
        reply.status = 404;
        reply.body.clear();
        break;
    default:
        reply.hang = true;
    }
    return reply;
}

// The north-eastern quarter of the world, with a red square near its top-right corner. In a
// 512-pixel frame the quarter is 472 pixels wide from pixel 20, so the level-1 tile (1, 0)
// covers it exactly and the other three tiles lie left of and below it.
Lcn1Bytes quarterWorld()
{
    Lcn1Bytes bytes;
    bytes.header(0.5, 0.5, 1.0, 1.0, 1).layer(1, 3, 1, kRed, kRed, 1.0F, 1.0F);
    bytes.feature(1, 3, 1).part({{0.9, 0.9}, {0.95, 0.9}, {0.95, 0.95}, {0.9, 0.95}, {0.9, 0.9}});
    return bytes;
}

// A renderer with the imagery basemap on a loopback server whose frames are all full ones.
struct BasemapRig {
    explicit BasemapRig(std::size_t bands)
    {
        NativeMapRenderer::Options options;
        // Every reading is a second after the last one, so the view has always been still.
        options.clock = [time = std::make_shared<std::atomic<std::int64_t>>(0)] {
            return time->fetch_add(1'000'000'000);
        };
        options.bands = bands;
        renderer = std::make_unique<NativeMapRenderer>(nullptr, options);
        auto layer = std::make_unique<NativeMapImageryBasemap>([this] { ++tileFrames; },
                                                               NativeMapImageryOptions{server.baseAddress(), {}});
        basemap = layer.get();
        renderer->setBasemapLayer(std::move(layer));
        EXPECT_TRUE(renderer->loadData(quarterWorld().span()));
    }
    QImage frame()
    {
        EXPECT_NE(renderer->acquireSurface(512, 512), nullptr);
        return renderer->lastFrame();
    }
    // A frame that asks for the tiles, then one drawn once every tile it asked for has arrived.
    QImage frameWithTiles()
    {
        frame();
        const NativeMapImageryTiles& tiles = basemap->tiles();
        EXPECT_TRUE(waitUntil([&] { return tiles.queuedJobs() + tiles.runningJobs() + tiles.pendingKeys() == 0; }));
        EXPECT_GT(tiles.decodedTiles(), 0u);
        return frame();
    }

    LoopbackHttpServer server{colouredTile};
    std::atomic<int> tileFrames{0};
    std::unique_ptr<NativeMapRenderer> renderer;
    NativeMapImageryBasemap* basemap = nullptr;
};

} // namespace

TEST(NativeMapImageryBasemap, MapsTheFrameViewToTexturePixelsFromTheMinimumCorner)
{
    NativeMapFrameView frame{800, 600, 2.0, 3.0, 10.0, 20.0, 0.25, 0.5, 4.0, 5.0};
    const NativeMapImageryView view = NativeMapImageryBasemap::imageryView(frame);
    EXPECT_EQ(view.width, 800);
    EXPECT_EQ(view.height, 600);
    EXPECT_DOUBLE_EQ(view.scale, 6.0);
    EXPECT_DOUBLE_EQ(view.offsetX, 20.0);
    EXPECT_DOUBLE_EQ(view.offsetY, 40.0);
    EXPECT_DOUBLE_EQ(view.minX, 0.0);
    EXPECT_DOUBLE_EQ(view.maxY, 5.0);
    EXPECT_DOUBLE_EQ(view.originX, 0.25);
    EXPECT_DOUBLE_EQ(view.originY, 0.5);
}

TEST(NativeMapImageryBasemap, DrawsTheTilesUnderTheLayersInEveryBandAndDropsThemWhenOff)
{
    BasemapRig rig(4);
    rig.renderer->setBasemapMode(true);
    const QImage image = rig.frameWithTiles();
    EXPECT_GT(rig.tileFrames.load(), 0);
    struct Probe {
        int x, y;
        QRgb color;
    };
    // Pixels in each of the four bands of 128 rows.
    const Probe probes[] = {
        {420, 90, kRed},             // the layer over the tile
        {256, 60, colorOf(1, 0)},    // the tile under the extent
        {256, 300, colorOf(1, 0)},
        {10, 200, colorOf(0, 0)},    // left of the extent
        {256, 500, colorOf(1, 1)},   // below it
        {10, 500, colorOf(0, 1)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(QColor::fromRgba(image.pixel(p.x, p.y)), QColor::fromRgb(p.color));
    }

    rig.renderer->setBasemapMode(false);
    const QImage plain = rig.frame();
    EXPECT_EQ(QColor::fromRgba(plain.pixel(420, 90)), QColor::fromRgb(kRed));
    for (const Probe& p : probes) {
        if (p.color != kRed) {
            EXPECT_EQ(QColor::fromRgba(plain.pixel(p.x, p.y)), QColor(Qt::white)) << p.x << "," << p.y;
        }
    }
}

TEST(NativeMapImageryBasemap, BandedFramesMatchOnePassWithTiles)
{
    struct View {
        double zoom, panX, panY;
    };
    for (const View& view : {View{1, 0, 0}, View{1.37, 17.3, -41.6}, View{0.61, -5.5, 12.25}}) {
        SCOPED_TRACE(view.zoom);
        QImage images[2];
        const std::size_t bands[2] = {1, 5};
        for (int i = 0; i < 2; ++i) {
            BasemapRig rig(bands[i]);
            rig.renderer->setBasemapMode(true);
            rig.renderer->setViewport(view.zoom, view.panX, view.panY, 512, 512);
            images[i] = rig.frameWithTiles();
        }
        EXPECT_TRUE(images[0] == images[1]);
    }
}

TEST(NativeMapImageryBasemap, FactoryRenderersTakeTheServerFromTheSettingsAndTearDownWithDownloadsInFlight)
{
    LoopbackHttpServer server(hungTile);
    auto settings = std::make_shared<platform::InMemorySettingsStore>();
    settings->setString(OnlineTileServers::kImageryKey, server.baseAddress());
    for (int round = 0; round < 3; ++round) {
        platform::TextureRegistrar textures;
        std::unique_ptr<NativeMapRendererInterface> renderer = NativeMapRenderer::factory(settings)(textures);
        textures.setFrameSize(renderer->textureId(), 512, 512);
        static_cast<NativeMapRenderer&>(*renderer).loadData(quarterWorld().span());
        renderer->setBasemapMode(true);
        // The raster thread's frames ask for the tiles; the server never answers them.
        ASSERT_TRUE(waitUntil([&] { return server.unansweredRequests() >= NativeMapImageryTiles::kWorkerCount; }));
        renderer.reset();
        EXPECT_TRUE(waitUntil([&] { return server.unansweredRequests() == 0; }));
    }
}

TEST(NativeMapImageryBasemap, FramesSettersLoadsAndTileWorkersRunTogetherAndTearDownDuringFramesAndDownloads)
{
    LoopbackHttpServer server(mixedTile);
    auto settings = std::make_shared<platform::InMemorySettingsStore>();
    settings->setString(OnlineTileServers::kImageryKey, server.baseAddress());
    const Lcn1Bytes bytes = quarterWorld();
    for (int round = 0; round < 3; ++round) {
        platform::TextureRegistrar textures;
        std::unique_ptr<NativeMapRendererInterface> made = NativeMapRenderer::factory(settings)(textures);
        auto& renderer = static_cast<NativeMapRenderer&>(*made);
        const std::int64_t id = renderer.textureId();
        textures.setFrameSize(id, 512, 384);
        renderer.setBasemapMode(true);
        std::atomic<bool> stop{false};
        // The platform thread's calls, from three threads at once; the raster thread draws
        // the frames they ask for and the tile workers download what those frames want.
        std::thread setters([&] {
            for (int i = 0; !stop; ++i) {
                renderer.setViewport(1 + (i % 7) * 0.5, i % 23, -(i % 11), 512, 384);
                renderer.setSelection(0, i % 3);
                if (i % 50 == 0)
                    renderer.setBasemapMode(i % 100 == 0);
                if (i % 13 == 0)
                    textures.setFrameSize(id, 512 + i % 3 * 64, 384);
            }
        });
        std::thread loads([&] {
            const NativeMapDataPreparer prepare = renderer.dataPreparer();
            for (int i = 0; !stop; ++i) {
                if (i % 2 == 0) {
                    renderer.loadData(bytes.span());
                    continue;
                }
                NativeMapReadResult read = NativeMapStreamReader::read(bytes.span());
                read.data.buildGrids();
                renderer.replacePrepared(prepare(std::move(read.data)));
            }
        });
        std::thread readers([&] {
            while (!stop) {
                (void)renderer.lastFrame();
                (void)textures.latestFrame(id);
            }
        });
        ASSERT_TRUE(waitUntil([&] { return server.requestCount() >= 8 * (round + 1); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30 * round));
        stop = true;
        setters.join();
        loads.join();
        readers.join();
        renderer.setBasemapMode(true);
        textures.setFrameSize(id, 640, 480);
        // Frames are still being drawn and tiles still downloaded, some of them forever.
        made.reset();
        EXPECT_TRUE(waitUntil([&] { return server.unansweredRequests() == 0; })) << round;
    }
}
