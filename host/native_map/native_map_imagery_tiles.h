#pragma once
// The imagery basemap of the host's map renderer. While the mode is on, four workers
// download the imagery tiles that frames ask for and decode them to premultiplied pixels;
// each full frame takes the decoded tiles into its bounded cache (uploadTiles), queues the
// tiles it still lacks (scheduleTiles) and draws the cached tiles of its level
// (drawTiles). Queue, pending keys, decoded tiles and cache have their own lock, held only
// for bookkeeping; downloads and decoding run outside it. A stored tile asks the renderer
// for a new frame through the callback given at construction, without the lock held.
#include "map_view/online_tile_servers.h"
#include "native_map/native_map_imagery_http.h"
#include "native_map/native_map_imagery_tile_grid.h"
#include "native_map/native_map_tile_store.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class QThread;

namespace formloom {

struct NativeMapImageryOptions {
    // Scheme, host and port of the imagery server (the setting OnlineTileServers::kImageryKey);
    // anything else gives the service's usual public host.
    QString baseAddress = OnlineTileServers::kDefaultImagery;
    NativeMapImageryHttpLimits limits;
};

class NativeMapImageryTiles {
public:
    static constexpr int kWorkerCount = 4;
    static constexpr std::size_t kMaximumQueuedJobs = 24;
    static constexpr std::size_t kMaximumDecodedTiles = 32;
    static constexpr std::size_t kMaximumCachedTiles = 512;
    static constexpr int kTileSide = 256;

    // `requestFrame` is called from worker threads whenever a tile has arrived.
    explicit NativeMapImageryTiles(std::function<void()> requestFrame, NativeMapImageryOptions options = {});
    // Stops the workers: downloads in flight are aborted, jobs still queued are dropped.
    ~NativeMapImageryTiles();
    NativeMapImageryTiles(const NativeMapImageryTiles&) = delete;
    NativeMapImageryTiles& operator=(const NativeMapImageryTiles&) = delete;

    // Switches the mode; false, with nothing changed, when it already has that value. Every
    // switch empties the queue, the pending keys and the decoded tiles; switching off also
    // empties the cache; the first switch on starts the workers.
    bool setEnabled(bool enabled);
    bool enabled() const;
    // The imagery server's base address in use.
    const QString& baseAddress() const { return baseAddress_; }

    // Moves the decoded tiles into the cache. Nothing while the mode is off.
    void uploadTiles();
    // Queues the tiles of the view's range that are neither cached, decoded nor pending,
    // up to 24 queued jobs, and wakes the workers. Nothing while the mode is off.
    void scheduleTiles(const NativeMapImageryView& view);
    // Draws the cached tiles of the view's level into their rectangles, smoothly scaled, in
    // the painter's device pixels. Several threads may draw at once, each with its own painter.
    void drawTiles(QPainter& painter, const NativeMapImageryView& view) const;

    // The tile in `bytes` as premultiplied pixels, or a null image unless it is an image of
    // exactly 256 x 256 pixels (the size is read from its head before anything is decoded).
    static QImage decodeTile(const QByteArray& bytes);

    // For tests: sizes of the containers, and whether a key is cached.
    std::size_t queuedJobs() const;
    // Jobs a worker has taken and not finished.
    std::size_t runningJobs() const;
    std::size_t pendingKeys() const;
    std::size_t decodedTiles() const;
    std::size_t cachedTiles() const;
    bool isCached(const QString& key) const;

private:
    struct TileJob {
        int level = 0;
        int column = 0;
        int row = 0;
        QString key;
    };

    void tileWorker();
    void fetchTile(NativeMapImageryHttp& http, const TileJob& job);

    const std::function<void()> requestFrame_;
    const NativeMapImageryHttpLimits limits_;
    const QString baseAddress_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool enabled_ = false;
    std::deque<TileJob> queue_;
    QSet<QString> pending_;
    std::size_t running_ = 0;
    NativeMapTileStore<QImage> decoded_{kMaximumDecodedTiles};
    NativeMapTileStore<QImage> cache_{kMaximumCachedTiles};
    std::vector<std::unique_ptr<QThread>> workers_;
    // The workers' clients, so that the teardown can abort their downloads.
    std::vector<NativeMapImageryHttp*> clients_;
    std::atomic<bool> stop_{false};
};

} // namespace formloom
