#pragma once
// Fetches basemap tile images for one window. It owns the window's network access manager,
// with a disk cache in the user's cache folder that honours the servers' caching headers,
// and sends an identifying user agent. Every fetch has a transfer time-out and a cap on its
// body; images are decoded on the worker pool and refused when larger than a tile can be.
// A fetch ends in one call of its callback on the loader's thread, unless cancelled first.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace formloom {

// How a loader fetches and keeps tiles.
struct TileImageLoaderOptions {
    // Where the disk cache lives; empty for "basemap-tiles" in the user's cache folder.
    QString cacheDirectory;
    // A fetch fails when no data has moved for this long.
    int transferTimeoutMs = 15000;
    // A larger body fails the fetch as soon as it is seen to be larger.
    qint64 maximumBodyBytes = 4 * 1024 * 1024;
    qint64 diskCacheBytes = 200 * 1024 * 1024;
};

class TileImageLoader : public QObject {
    Q_OBJECT

public:
    static inline const QString kUserAgent = QStringLiteral("LumecartaOneFormloom/1.0.0");
    static inline const QByteArray kAccept = QByteArrayLiteral("image/png,image/jpeg,image/webp,*/*");
    // The largest width and height a tile image may have; tiles are 256 by 256.
    static constexpr int kMaximumSide = 512;

    using Options = TileImageLoaderOptions;

    using Ticket = quint64;
    // Receives the decoded image, or a null image when the fetch or the decoding failed.
    using Done = std::function<void(QImage)>;

    explicit TileImageLoader(Options options = {}, QObject* parent = nullptr);
    // Aborts every fetch still running; none of their callbacks follows.
    ~TileImageLoader() override;

    // Starts fetching `address` and returns the fetch's ticket; `done` follows later, never
    // within this call.
    Ticket fetch(const QString& address, Done done);
    // Aborts a fetch (or drops its decoding result); its callback will not be called. An
    // unknown or finished ticket is ignored.
    void cancel(Ticket ticket);
    // Fetches started and neither finished nor cancelled.
    int pendingCount() const { return static_cast<int>(pending_.size()); }

    // The tile image in `bytes`, premultiplied, or a null image when the bytes are not an
    // image or declare a width or height above kMaximumSide. Safe on any thread.
    static QImage decode(const QByteArray& bytes);

private:
    struct Pending {
        QNetworkReply* reply = nullptr; // null while decoding
        Done done;
    };

    void finishReply(Ticket ticket);
    void fail(Ticket ticket);

    Options options_;
    QNetworkAccessManager* network_ = nullptr;
    QHash<Ticket, Pending> pending_;
    Ticket nextTicket_ = 1;
    // Decoded images come back only while this lives.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

} // namespace formloom
