/*
 * Shows basemap tiles keyed by address: pictures_ holds each address's image, failure flag and
 * fetch ticket, while tiles_ and addresses_ are parallel vectors indexed alike. layoutTiles
 * rebuilds them on every view or size change, keeps pictures of departed tiles as backdrop,
 * cancels fetches of departed addresses and starts fetches for new ones. receive stores each
 * result and repaints only that tile, or the whole widget once the view settles and the backdrop
 * is dropped. paintEvent draws the backdrop first, then each tile's base and overlay.
 */
#include "screens/data_viewer/map/online_basemap_tiles.h"

#include <QPainter>
#include <QSet>

namespace formloom {

namespace {

// Enough pictures of earlier views to cover a view while a few levels load in turn.
constexpr size_t kMaximumBackdrop = 256;

} // namespace

OnlineBasemapTiles::OnlineBasemapTiles(std::shared_ptr<TileImageLoader> loader, OnlineTileServers servers,
                                       QWidget* parent)
    : QWidget(parent), loader_(std::move(loader)), servers_(std::move(servers))
{
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

OnlineBasemapTiles::~OnlineBasemapTiles()
{
    for (const Picture& picture : std::as_const(pictures_)) {
        if (picture.ticket != 0)
            loader_->cancel(picture.ticket);
    }
}

void OnlineBasemapTiles::showView(ViewerBasemap basemap, const std::array<double, 4>& extent, double zoom, QPointF pan)
{
    basemap_ = basemap;
    extent_ = extent;
    zoom_ = zoom;
    pan_ = pan;
    layoutTiles();
}

bool OnlineBasemapTiles::isSettled() const
{
    // Only base addresses are checked; overlays do not hold the view unsettled, and a view with no
    // tiles is settled.
    for (const auto& [address, overlay] : addresses_) {
        const Picture* shown = picture(address);
        if (!shown || shown->ticket != 0)
            return false;
    }
    return true;
}

void OnlineBasemapTiles::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void OnlineBasemapTiles::layoutTiles()
{
    // The old tiles are moved out first; their pictures stay in pictures_ until pruned below, so
    // the backdrop can still take their images.
    const std::vector<PlacedTile> previousTiles = std::move(tiles_);
    const std::vector<std::pair<QString, QString>> previousAddresses = std::move(addresses_);
    const QSizeF size = this->size();
    // An empty widget gets no tiles, so every picture is dropped and every fetch cancelled.
    tiles_ = size.isEmpty() ? std::vector<PlacedTile>() : tilesForView(basemap_, extent_, zoom_, pan_, size);
    addresses_.clear();
    addresses_.reserve(tiles_.size());
    QSet<QString> wanted;
    for (const PlacedTile& tile : tiles_) {
        QString address = servers_.tileAddress(basemap_, tile.level, tile.column, tile.row);
        QString overlay = servers_.overlayAddress(basemap_, tile.level, tile.column, tile.row);
        wanted.insert(address);
        if (!overlay.isEmpty())
            wanted.insert(overlay);
        addresses_.emplace_back(std::move(address), std::move(overlay));
    }

    // Shown pictures that leave the view stay under it until the new tiles are in.
    for (size_t i = 0; i < previousTiles.size(); ++i) {
        for (const QString& address : {previousAddresses[i].first, previousAddresses[i].second}) {
            // Only addresses no longer wanted go to the backdrop; a tile that stays keeps its own
            // picture in place.
            const Picture* shown = address.isEmpty() || wanted.contains(address) ? nullptr : picture(address);
            if (shown && !shown->image.isNull())
                backdrop_.push_back({previousTiles[i], shown->image});
        }
    }
    // The oldest pictures go first, leaving at most 256.
    while (backdrop_.size() > kMaximumBackdrop)
        backdrop_.pop_front();

    // Tiles that left the view are forgotten, and their fetches aborted.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        if (it->ticket != 0)
            loader_->cancel(it->ticket);
        it = pictures_.erase(it);
    }
    for (const auto& [address, overlay] : addresses_) {
        // Tiles sharing an address share one picture and one fetch, since startFetch inserts the
        // entry this check then finds.
        if (!pictures_.contains(address))
            startFetch(address);
        if (!overlay.isEmpty() && !pictures_.contains(overlay))
            startFetch(overlay);
    }
    // If every new tile already has its picture, for example after a resize that only drops tiles,
    // the backdrop goes at once.
    if (isSettled())
        backdrop_.clear();
    update();
}

void OnlineBasemapTiles::startFetch(const QString& address)
{
    // operator[] inserts the entry before fetching, so the ticket is stored and receive can find
    // it; the callback copies the address.
    Picture& picture = pictures_[address];
    picture.ticket = loader_->fetch(address, [this, address](QImage image) { receive(address, std::move(image)); });
}

void OnlineBasemapTiles::receive(const QString& address, QImage image)
{
    const auto found = pictures_.find(address);
    // Results for addresses that have left the view are dropped.
    if (found == pictures_.end())
        return;
    found->ticket = 0;
    found->failed = image.isNull();
    found->image = std::move(image);
    // The arrival that settles the view clears the backdrop and repaints everything, as backdrop
    // pictures may lie anywhere.
    if (!backdrop_.empty() && isSettled()) {
        backdrop_.clear();
        update();
        return;
    }
    // Only the tile that arrived is painted again.
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (addresses_[i].first == address || addresses_[i].second == address)
            update(tiles_[i].rect.toAlignedRect());
    }
}

const OnlineBasemapTiles::Picture* OnlineBasemapTiles::picture(const QString& address) const
{
    const auto found = pictures_.constFind(address);
    return found == pictures_.constEnd() ? nullptr : &found.value();
}

void OnlineBasemapTiles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Tiles shown larger or smaller than their pixels are filtered bilinearly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Backdrop tiles are placed by the current transform, so they follow zoom and pan.
    const DataMapTransform transform(size(), extent_, pan_, true, zoom_);
    for (const Backdrop& old : backdrop_)
        painter.drawImage(tilePlacement(transform, old.tile.level, old.tile.column, old.tile.row), old.image);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const QRectF& rect = tiles_[i].rect;
        const Picture* base = picture(addresses_[i].first);
        // A failed base shows grey, and an overlay, if loaded, still goes over it.
        if (base && base->failed)
            painter.fillRect(rect, QColor::fromRgba(kFailedTileColor));
        else if (base && !base->image.isNull())
            painter.drawImage(rect, base->image);
        const Picture* overlay = addresses_[i].second.isEmpty() ? nullptr : picture(addresses_[i].second);
        if (overlay && !overlay->image.isNull())
            painter.drawImage(rect, overlay->image);
    }
}

BasemapTileLayerFactory onlineBasemapTilesFactory(std::shared_ptr<TileImageLoader> loader, OnlineTileServers servers)
{
    return [loader = std::move(loader), servers = std::move(servers)](QWidget* parent) {
        // Each view gets its own widget sharing the one loader and a copy of the servers.
        return std::make_unique<OnlineBasemapTiles>(loader, servers, parent);
    };
}

} // namespace formloom
