/*
 * Runs the imagery basemap's download pool. scheduleTiles marks keys pending and queues jobs. Each
 * worker thread pops a job, downloads and decodes it outside the lock with its own HTTP client,
 * then stores the image in decoded_ and asks for a frame. uploadTiles moves decoded images into
 * the cache, and drawTiles copies cached images out under the lock and paints them after releasing
 * it. One mutex guards every container. stop_ is atomic so fetchTile can read it without the lock.
 */
#include "native_map/native_map_imagery_tiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <utility>

namespace formloom {

NativeMapImageryTiles::NativeMapImageryTiles(std::function<void()> requestFrame, NativeMapImageryOptions options)
    : requestFrame_(std::move(requestFrame)), limits_(options.limits),
      baseAddress_(OnlineTileServers(QString(), options.baseAddress).imagery())
{}

NativeMapImageryTiles::~NativeMapImageryTiles()
{
    {
        const std::lock_guard lock(mutex_);
        // Setting stop_ and emptying the queue under the lock makes every waiting worker's
        // predicate true and its loop break. Aborting each registered client ends the downloads
        // already in flight.
        stop_ = true;
        queue_.clear();
        for (NativeMapImageryHttp* client : clients_)
            client->abort();
    }
    // Every worker is woken outside the lock, so none waits for a job that will never come.
    wake_.notify_all();
    for (const std::unique_ptr<QThread>& worker : workers_)
        worker->wait();
    // Each worker's last steps ran under the lock. Taking it once more orders all they did
    // before the members go, in terms that a race detector sees too: QThread::wait waits
    // on Qt's own primitives, which it does not.
    const std::lock_guard lock(mutex_);
    workers_.clear();
}

bool NativeMapImageryTiles::setEnabled(bool enabled)
{
    {
        const std::lock_guard lock(mutex_);
        // A repeated value returns before anything is cleared, so the caches survive redundant
        // calls.
        if (enabled == enabled_)
            return false;
        enabled_ = enabled;
        // A download already running when the mode goes off finds enabled_ false in fetchTile and
        // stores nothing.
        decoded_.clear();
        pending_.clear();
        queue_.clear();
        // The workers are started once and keep running while the mode is off; stop_ is reset
        // because only the destructor sets it.
        if (enabled && workers_.empty()) {
            stop_ = false;
            for (int i = 0; i < kWorkerCount; ++i) {
                std::unique_ptr<QThread> worker(QThread::create([this] { tileWorker(); }));
                worker->setObjectName(QStringLiteral("Imagery tiles %1").arg(i + 1));
                worker->start();
                workers_.push_back(std::move(worker));
            }
        }
        // Only switching off drops the cache; switching on starts from an empty cache anyway.
        if (!enabled)
            cache_.clear();
    }
    wake_.notify_all();
    return true;
}

bool NativeMapImageryTiles::enabled() const
{
    const std::lock_guard lock(mutex_);
    return enabled_;
}

void NativeMapImageryTiles::uploadTiles()
{
    const std::lock_guard lock(mutex_);
    if (!enabled_ || decoded_.empty())
        return;
    // takeAll leaves decoded_ empty. Null images are skipped so the cache holds only drawable
    // tiles.
    for (auto& [key, image] : decoded_.takeAll()) {
        if (!image.isNull())
            cache_.insert(key, std::move(image));
    }
}

void NativeMapImageryTiles::scheduleTiles(const NativeMapImageryView& view)
{
    {
        const std::lock_guard lock(mutex_);
        if (!enabled_)
            return;
        const NativeMapImageryRange range = nativeMapImageryRange(view);
        bool full = false;
        for (int column = range.firstColumn; column <= range.lastColumn && !full; ++column) {
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                QString key = nativeMapImageryTileKey(range.level, column, row);
                // Checking all three containers means a tile is never queued twice, nor fetched
                // again while its image waits in decoded_.
                if (cache_.contains(key) || decoded_.contains(key) || pending_.contains(key))
                    continue;
                // Reaching the cap ends the whole scan, and `full` also stops the column loop.
                // Example: a range of 8 by 8 tiles queues at most 24 jobs, column by column, and
                // later frames queue the rest as the workers drain the queue.
                if (queue_.size() >= kMaximumQueuedJobs) {
                    full = true;
                    break;
                }
                pending_.insert(key);
                queue_.push_back({range.level, column, row, std::move(key)});
            }
        }
    }
    wake_.notify_all();
}

void NativeMapImageryTiles::drawTiles(QPainter& painter, const NativeMapImageryView& view) const
{
    // Bands of one frame draw at the same time: the lock covers only taking shared copies of
    // the tiles, so the bands do not wait for each other's drawing.
    std::vector<std::pair<QRectF, QImage>> tiles;
    {
        const std::lock_guard lock(mutex_);
        if (!enabled_ || cache_.empty())
            return;
        const NativeMapImageryRange range = nativeMapImageryRange(view);
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                // Copying a QImage into the vector shares its pixels, so the copy stays valid
                // after the lock is released, even if the cache changes.
                if (const QImage* image = cache_.find(nativeMapImageryTileKey(range.level, column, row)))
                    tiles.emplace_back(nativeMapImageryTileRect(view, range.level, column, row), *image);
            }
        }
    }
    if (tiles.empty())
        return;
    painter.save();
    // Tile rectangles are already in frame pixels, so any transform or opacity the caller set
    // would misplace or fade them.
    painter.resetTransform();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const auto& [rect, image] : tiles)
        painter.drawImage(rect, image);
    painter.restore();
}

void NativeMapImageryTiles::tileWorker()
{
    // The client is built on this worker's own thread and lives on its stack, as the HTTP client
    // requires.
    NativeMapImageryHttp http(limits_);
    std::unique_lock lock(mutex_);
    // A worker that starts after teardown has begun leaves without registering a client.
    if (stop_)
        return;
    // Registration happens under the lock, so the destructor's abort loop reaches every client
    // that can still be downloading.
    clients_.push_back(&http);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // The destructor empties the queue, so once stop_ is set the loop ends at the next wake.
        if (stop_ && queue_.empty())
            break;
        const TileJob job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        // The lock is released for the download and decode, so scheduling and drawing never wait
        // on the network.
        fetchTile(http, job);
        lock.lock();
        --running_;
    }
    // The client is removed while the lock is held, before it goes out of scope, so no abort can
    // reach a destroyed client.
    std::erase(clients_, &http);
}

void NativeMapImageryTiles::fetchTile(NativeMapImageryHttp& http, const TileJob& job)
{
    QImage tile;
    // stop_ is checked before and after the download, so an abort during teardown skips both the
    // request and the decode.
    if (!stop_) {
        const QByteArray body = http.get(nativeMapImageryTileUrl(baseAddress_, job.level, job.column, job.row));
        if (!stop_ && !body.isEmpty())
            tile = decodeTile(body);
    }
    {
        const std::lock_guard lock(mutex_);
        // The key leaves pending_ even after a failure, so a later frame can queue the same tile
        // again.
        pending_.remove(job.key);
        if (tile.isNull() || !enabled_ || stop_)
            return;
        decoded_.insert(job.key, std::move(tile));
    }
    // The callback runs outside the lock, so a callback that takes this object's lock cannot
    // deadlock.
    if (requestFrame_)
        requestFrame_();
}

QImage NativeMapImageryTiles::decodeTile(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image header before any pixels are decoded. An unreadable header
    // gives an invalid size and is rejected as well.
    if (reader.size() != QSize(kTileSide, kTileSide))
        return {};
    QImage image = reader.read();
    // The size is checked again, because the decoded image may not match its header.
    if (image.size() != QSize(kTileSide, kTileSide))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::size_t NativeMapImageryTiles::queuedJobs() const
{
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t NativeMapImageryTiles::runningJobs() const
{
    const std::lock_guard lock(mutex_);
    return running_;
}

std::size_t NativeMapImageryTiles::pendingKeys() const
{
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(pending_.size());
}

std::size_t NativeMapImageryTiles::decodedTiles() const
{
    const std::lock_guard lock(mutex_);
    return decoded_.size();
}

std::size_t NativeMapImageryTiles::cachedTiles() const
{
    const std::lock_guard lock(mutex_);
    return cache_.size();
}

bool NativeMapImageryTiles::isCached(const QString& key) const
{
    const std::lock_guard lock(mutex_);
    return cache_.contains(key);
}

} // namespace formloom
