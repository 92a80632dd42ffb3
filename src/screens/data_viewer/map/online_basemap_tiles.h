#pragma once
// The online basemap under a map view's layers: the tiles of the chosen service that cover
// the view and its one-tile margin, each fetched by its address and drawn stretched into
// the rectangle the view's transform gives it. Tiles are known by their addresses, so a
// tile that stays in view keeps its picture and is not fetched again; a tile that leaves
// the view has its fetch aborted. While new tiles load, the pictures of the tiles they
// replace stay under them. A tile that fails shows light grey; a failed overlay, nothing.
#include "map_view/online_tile_grid.h"
#include "map_view/online_tile_servers.h"
#include "screens/data_viewer/map/basemap_tile_layer.h"
#include "screens/data_viewer/map/tile_image_loader.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

namespace formloom {

class OnlineBasemapTiles final : public QWidget, public BasemapTileLayer {
public:
    // What a tile shows when its image could not be fetched or decoded.
    static constexpr QRgb kFailedTileColor = 0xFFF2F2F2;

    // Tiles come from `servers` through `loader`, which serves the whole window.
    OnlineBasemapTiles(std::shared_ptr<TileImageLoader> loader, OnlineTileServers servers, QWidget* parent = nullptr);
    // Aborts the fetches still running.
    ~OnlineBasemapTiles() override;

    QWidget* widget() override { return this; }
    void showView(ViewerBasemap basemap, const std::array<double, 4>& extent, double zoom, QPointF pan) override;

    // The tiles of the current view, in drawing order.
    const std::vector<PlacedTile>& tiles() const { return tiles_; }
    // Whether every tile of the current view has its picture or has failed.
    bool isSettled() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Picture {
        QImage image;
        bool failed = false;
        TileImageLoader::Ticket ticket = 0; // non-zero while fetching
    };
    // A picture of a tile that has left the view, kept under the new tiles while they load.
    struct Backdrop {
        PlacedTile tile;
        QImage image;
    };

    // Works out the tiles for the stored view at the current size and fetches the new ones.
    void layoutTiles();
    void startFetch(const QString& address);
    void receive(const QString& address, QImage image);
    const Picture* picture(const QString& address) const;

    std::shared_ptr<TileImageLoader> loader_;
    OnlineTileServers servers_;
    ViewerBasemap basemap_ = ViewerBasemap::none;
    std::array<double, 4> extent_{-180, -85, 180, 85};
    double zoom_ = 1.0;
    QPointF pan_;
    std::vector<PlacedTile> tiles_;
    // Per tile, the address of its image and of its overlay (empty without one).
    std::vector<std::pair<QString, QString>> addresses_;
    QHash<QString, Picture> pictures_;
    std::deque<Backdrop> backdrop_;
};

// Makes the online tile layer of each map view of one window: tiles from `servers`,
// fetched through the window's `loader`.
BasemapTileLayerFactory onlineBasemapTilesFactory(std::shared_ptr<TileImageLoader> loader, OnlineTileServers servers);

} // namespace formloom
