/*
 * Fetches tile images through a network access manager whose disk cache sits in the configured
 * folder or a default one, and hands each decoded image to its fetch's callback. Each fetch gets a
 * ticket keyed into pending_, which holds the reply until it finishes and the callback until a
 * result arrives. cancel, fail and the decoding continuation each look the ticket up and erase it,
 * so whichever acts first wins and the later ones find nothing. The body cap is enforced both
 * during the download and on the whole body.
 */
#include "screens/data_viewer/map/tile_image_loader.h"

#include "core/background_worker.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace formloom {

TileImageLoader::TileImageLoader(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this))
{
    QString cacheDirectory = options_.cacheDirectory;
    if (cacheDirectory.isEmpty())
        cacheDirectory =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/basemap-tiles");
    // Parented to network_, the cache is deleted along with the manager.
    auto* cache = new QNetworkDiskCache(network_);
    cache->setCacheDirectory(cacheDirectory);
    cache->setMaximumCacheSize(options_.diskCacheBytes);
    network_->setCache(cache);
}

TileImageLoader::~TileImageLoader()
{
    // Disconnecting first stops the finished signal that abort emits from reaching finishReply on
    // a loader being destroyed.
    for (const Pending& pending : std::as_const(pending_)) {
        if (pending.reply) {
            pending.reply->disconnect(this);
            pending.reply->abort();
        }
    }
}

TileImageLoader::Ticket TileImageLoader::fetch(const QString& address, Done done)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader("Accept", kAccept);
    request.setTransferTimeout(options_.transferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    QNetworkReply* reply = network_->get(request);
    const Ticket ticket = nextTicket_++;
    pending_.insert(ticket, Pending{reply, std::move(done)});
    const qint64 cap = options_.maximumBodyBytes;
    // A declared total of -1 (unknown size) never trips this test. With the default 4 MiB cap, a
    // server declaring 5 MiB is dropped at its first progress report.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, ticket, reply, cap](qint64 received, qint64 total) {
        if (received > cap || total > cap) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
            fail(ticket);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, ticket] { finishReply(ticket); });
    return ticket;
}

void TileImageLoader::cancel(Ticket ticket)
{
    const auto found = pending_.find(ticket);
    if (found == pending_.end())
        return;
    if (QNetworkReply* reply = found->reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    pending_.erase(found);
}

void TileImageLoader::finishReply(Ticket ticket)
{
    const auto found = pending_.find(ticket);
    if (found == pending_.end())
        return;
    QNetworkReply* reply = found->reply;
    // A null reply marks the entry as decoding, so cancel will not abort a reply already scheduled
    // for deletion.
    found->reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        return fail(ticket);
    const QByteArray body = reply->readAll();
    // The cap is checked again on the whole body read.
    if (body.size() > options_.maximumBodyBytes)
        return fail(ticket);
    runOnWorkerForOwner(
        alive_, [body] { return decode(body); }, QStringLiteral("tile decoding"),
        [this, ticket](WorkerOutcome<QImage>& outcome) {
            const auto waiting = pending_.find(ticket);
            // The ticket was cancelled during decoding, so the image is dropped.
            if (waiting == pending_.end())
                return;
            // Moving done out and erasing the entry before the call keeps pending_ consistent if
            // the callback fetches or cancels.
            const Done done = std::move(waiting->done);
            pending_.erase(waiting);
            done(outcome.take());
        });
}

void TileImageLoader::fail(Ticket ticket)
{
    const auto found = pending_.find(ticket);
    if (found == pending_.end())
        return;
    const Done done = std::move(found->done);
    pending_.erase(found);
    done(QImage());
}

QImage TileImageLoader::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header, so a declared 1024 by 256 image is refused before any pixels
    // are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaximumSide || size.height() > kMaximumSide)
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaximumSide || image.height() > kMaximumSide)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace formloom
