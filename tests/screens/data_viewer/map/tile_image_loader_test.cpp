/*
 * Tests the tile image loader: decoding bytes into tiles within size limits, fetching over HTTP
 * from a local loopback server, reusing tiles from its disk cache as the server's Cache-Control
 * allows, and ending cancelled or stalled transfers. Every loader is given its own temporary cache
 * folder through scratchOptions. fetchAndWait runs the event loop until the loader's callback
 * fires. Any failed fetch shows up as a null image.
 */
#include "screens/data_viewer/map/tile_image_loader.h"

#include "support/loopback_http_server.h"
#include "support/process_events.h"
#include "support/tile_images.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace formloom;
using formloom::test::LoopbackHttpServer;

namespace {

// Fetches one address and waits for its outcome.
QImage fetchAndWait(TileImageLoader& loader, const QString& address)
{
    // The optional stays empty until the callback runs, so it tells "no answer yet" apart from a
    // failed fetch, which delivers a null image.
    std::optional<QImage> outcome;
    loader.fetch(address, [&](QImage image) { outcome = std::move(image); });
    EXPECT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    // If the wait gives up, the expectation records the failure and a null image is returned, so
    // the caller's own checks still run.
    return outcome.value_or(QImage());
}

// The cache folder is removed when the QTemporaryDir is destroyed, so no test sees tiles cached by
// another.
TileImageLoader::Options scratchOptions(const QTemporaryDir& cache)
{
    TileImageLoader::Options options;
    options.cacheDirectory = cache.path();
    return options;
}

} // namespace

TEST(TileImageLoader, DecodesTilesAndRefusesWhatATileCannotBe)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size; // invalid: refused
    };
    // 256 and 512 square tiles are accepted. 513 by 4 is refused even though it is only 4 high.
    // The PNG that only declares 30000 by 30000 must also come back null.
    const Case cases[] = {
        {"tile", test::solidPng(Qt::red), {256, 256}},
        {"double-size tile", test::solidPng(Qt::red, 512, 512), {512, 512}},
        {"too wide", test::solidPng(Qt::red, 513, 4), {}},
        {"huge declared size", test::pngDeclaringSize(30000, 30000), {}},
        {"not an image", QByteArray("<html>Service unavailable</html>"), {}},
        {"empty", QByteArray(), {}},
        {"truncated", test::solidPng(Qt::red).left(40), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = TileImageLoader::decode(c.bytes);
        if (!c.size.isValid()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        // Accepted tiles come back premultiplied ARGB32, the format drawTurnedBilinear's tests
        // also use.
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    }
}

TEST(TileImageLoader, FetchesWithItsUserAgentAndFailsOnErrorsAndOversizedBodies)
{
    const QByteArray tile = test::solidPng(Qt::blue);
    // /ok serves the tile, /large a 5 MiB body, /garbage undecodable bytes, and any other path a
    // 404.
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        if (request.path == "/ok")
            reply.body = tile;
        else if (request.path == "/large")
            reply.body = QByteArray(5 * 1024 * 1024, 'x');
        else if (request.path == "/garbage")
            reply.body = "garbage";
        else
            reply.status = 404;
        return reply;
    });
    QTemporaryDir cache;
    TileImageLoader loader(scratchOptions(cache));
    const QImage image = fetchAndWait(loader, server.baseAddress() + "/ok");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(10, 10), QColor(Qt::blue).rgba());
    // Each of these must give a null image: a 404 status, a body over the loader's size limit, and
    // bytes that do not decode.
    for (const char* path : {"/missing", "/large", "/garbage"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fetchAndWait(loader, server.baseAddress() + path).isNull());
    }
    // Port 1 on the loopback address is expected to refuse the connection, and the callback must
    // still run with a null image.
    EXPECT_TRUE(fetchAndWait(loader, "http://127.0.0.1:1/closed").isNull());
    const std::vector<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // Only the first request's headers are checked; the later requests come from the same loader.
    EXPECT_EQ(requests.front().headers.value("user-agent"), TileImageLoader::kUserAgent.toUtf8());
    EXPECT_EQ(requests.front().headers.value("accept"), TileImageLoader::kAccept);
    // Zero once every callback has run: fetches that succeed and fetches that fail both leave the
    // pending count.
    EXPECT_EQ(loader.pendingCount(), 0);
}

TEST(TileImageLoader, ServesFreshTilesFromItsDiskCacheAsTheServerAllows)
{
    const QByteArray tile = test::solidPng(Qt::green);
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        reply.body = tile;
        // /fresh may be cached for an hour; /uncached forbids storing.
        const QByteArray policy = request.path == "/fresh" ? "max-age=3600" : "no-store";
        reply.headers.append(qMakePair(QByteArray("Cache-Control"), policy));
        return reply;
    });
    QTemporaryDir cache;
    {
        TileImageLoader first(scratchOptions(cache));
        EXPECT_FALSE(fetchAndWait(first, server.baseAddress() + "/fresh").isNull());
        EXPECT_FALSE(fetchAndWait(first, server.baseAddress() + "/uncached").isNull());
    }
    // Another window's loader over the same cache folder.
    TileImageLoader second(scratchOptions(cache));
    EXPECT_FALSE(fetchAndWait(second, server.baseAddress() + "/fresh").isNull());
    EXPECT_FALSE(fetchAndWait(second, server.baseAddress() + "/uncached").isNull());
    // The second loader takes /fresh from the shared disk cache without asking the server, but
    // must request /uncached again, so the server sees three requests.
    EXPECT_EQ(server.paths(), (QList<QByteArray>{"/fresh", "/uncached", "/uncached"}));
}

TEST(TileImageLoader, CancelledAndTimedOutFetchesEndTheirConnections)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        // The server keeps each request open without ever answering.
        reply.hang = true;
        return reply;
    });
    QTemporaryDir cache;
    TileImageLoader::Options options = scratchOptions(cache);
    // A 200 ms stall limit keeps the time-out case below short.
    options.transferTimeoutMs = 200;
    TileImageLoader loader(options);
    bool called = false;
    const TileImageLoader::Ticket ticket = loader.fetch(server.baseAddress() + "/a", [&](QImage) { called = true; });
    // Cancelling only once the request has reached the server proves the cancel closes an open
    // connection.
    ASSERT_TRUE(test::processEventsUntil([&] { return server.unansweredRequests() == 1; }));
    loader.cancel(ticket);
    EXPECT_TRUE(test::processEventsUntil([&] { return server.unansweredRequests() == 0; }));
    // A cancelled fetch never calls its callback.
    EXPECT_FALSE(called);
    EXPECT_EQ(loader.pendingCount(), 0);

    // A server that never answers: the fetch fails once no data has moved for the time-out.
    EXPECT_TRUE(fetchAndWait(loader, server.baseAddress() + "/b").isNull());
    // After the time-out the loader must also close the connection, so the server's count of
    // unanswered requests falls back to zero.
    EXPECT_TRUE(test::processEventsUntil([&] { return server.unansweredRequests() == 0; }));
}
