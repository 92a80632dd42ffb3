#include "map_view/online_tile_grid.h"
#include "map_view/online_tile_servers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace formloom;

namespace {

const std::vector<double> kWorld{-180, -85, 180, 85};

TileRange rangeOf(const std::vector<PlacedTile>& tiles)
{
    TileRange range{tiles.front().level, tiles.front().column, tiles.front().column, tiles.front().row,
                    tiles.front().row};
    for (const PlacedTile& tile : tiles) {
        range.firstColumn = std::min(range.firstColumn, tile.column);
        range.lastColumn = std::max(range.lastColumn, tile.column);
        range.firstRow = std::min(range.firstRow, tile.row);
        range.lastRow = std::max(range.lastRow, tile.row);
    }
    return range;
}

} // namespace

TEST(OnlineTileGrid, ChoosesTheLevelFromTheWorldWidthUnderEachCap)
{
    struct Case {
        double worldPixels;
        ViewerBasemap basemap;
        int level;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {762.5, ViewerBasemap::openStreetMap, 1},
        {3050, ViewerBasemap::openStreetMap, 3},
        {511.9, ViewerBasemap::esriSatellite, 0},
        {512, ViewerBasemap::esriSatellite, 1},
        {100, ViewerBasemap::openStreetMap, 0},
        {0, ViewerBasemap::openStreetMap, 0},
        {-5, ViewerBasemap::openStreetMap, 0},
        {nan, ViewerBasemap::esriHybrid, 0},
        {inf, ViewerBasemap::esriHybrid, 20},
        {256 * std::pow(2.0, 19.5), ViewerBasemap::openStreetMap, 19},
        {256 * std::pow(2.0, 19.5), ViewerBasemap::esriSatellite, 19},
        {256 * std::pow(2.0, 20.2), ViewerBasemap::openStreetMap, 19},
        {256 * std::pow(2.0, 20.2), ViewerBasemap::esriSatellite, 20},
        {256 * std::pow(2.0, 20.2), ViewerBasemap::esriHybrid, 20},
        {256 * std::pow(2.0, 30), ViewerBasemap::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.worldPixels << " basemap " << static_cast<int>(c.basemap));
        EXPECT_EQ(tileLevelForWorldWidth(c.worldPixels, tileLevelCap(c.basemap)), c.level);
    }
}

TEST(OnlineTileGrid, CoversTheViewWithOneTileOfMarginInsideTheWorld)
{
    struct Case {
        QSizeF size;
        double zoom;
        QPointF pan;
        TileRange expected;
    };
    const Case cases[] = {
        // The whole world at zoom 1: level 1, all four tiles.
        {{1000, 800}, 1, {0, 0}, {1, 0, 1, 0, 1}},
        // Zoom 4: the visible tiles 2 to 5 of level 3 and a margin of one.
        {{1000, 800}, 4, {0, 0}, {3, 1, 6, 1, 6}},
        // Below 512 pixels per world: the single tile of level 0, the margin clamped away.
        {{300, 300}, 1, {0, 0}, {0, 0, 0, 0, 0}},
        // Panned far to the west: the view shows beyond the world's eastern edge, and no
        // column right of the last one is asked for.
        {{1000, 800}, 4, {-1500, 0}, {3, 5, 7, 1, 6}},
        // Panned to the south-east, beyond the world's western and northern edges.
        {{1000, 800}, 4, {1200, 1000}, {3, 0, 3, 0, 3}},
        // Entirely beyond the world's eastern edge: nothing.
        {{1000, 800}, 4, {-20000, 0}, {3, 0, -1, 1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " pan " << c.pan.x() << "," << c.pan.y());
        const std::vector<PlacedTile> tiles = tilesForView(ViewerBasemap::openStreetMap, kWorld, c.zoom, c.pan, c.size);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(tiles.empty());
            continue;
        }
        ASSERT_FALSE(tiles.empty());
        const TileRange range = rangeOf(tiles);
        EXPECT_EQ(range.level, c.expected.level);
        EXPECT_EQ(range.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(range.lastColumn, c.expected.lastColumn);
        EXPECT_EQ(range.firstRow, c.expected.firstRow);
        EXPECT_EQ(range.lastRow, c.expected.lastRow);
        EXPECT_EQ(static_cast<long long>(tiles.size()), c.expected.count());
    }
}

TEST(OnlineTileGrid, OrdersTilesColumnByColumnFromNorthToSouth)
{
    const std::vector<PlacedTile> tiles = tilesForView(ViewerBasemap::esriSatellite, kWorld, 1, {0, 0}, {1000, 800});
    ASSERT_EQ(tiles.size(), 4u);
    const int expected[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].column, expected[i][0]);
        EXPECT_EQ(tiles[i].row, expected[i][1]);
    }
    EXPECT_TRUE(tilesForView(ViewerBasemap::none, kWorld, 1, {0, 0}, {1000, 800}).empty());
}

TEST(OnlineTileGrid, PlacesTilesUnderTheViewTransformWithOnePixelOfOverlap)
{
    const QSizeF size(1000, 800);
    const DataMapTransform transform(size, kWorld, QPointF(13, -7), true, 4);
    const int level = tileLevelForWorldWidth(transform.scale(), 19);
    const double n = 1 << level;
    const double tileWidth = transform.scale() / n;
    const QRectF tile = tilePlacement(transform, level, 3, 2);
    const QPointF northWest = transform.projectedPoint(3 / n, 1 - 2 / n);
    EXPECT_DOUBLE_EQ(tile.left(), northWest.x());
    EXPECT_DOUBLE_EQ(tile.top(), northWest.y());
    EXPECT_NEAR(tile.width(), tileWidth + 1, 1e-9);
    EXPECT_NEAR(tile.height(), tileWidth + 1, 1e-9);
    // The eastern and southern neighbours start one pixel inside this tile.
    EXPECT_NEAR(tilePlacement(transform, level, 4, 2).left(), tile.right() - 1, 1e-9);
    EXPECT_NEAR(tilePlacement(transform, level, 3, 3).top(), tile.bottom() - 1, 1e-9);
    // Each tile is shown at 256 to 512 logical pixels below the cap.
    EXPECT_GE(tileWidth, 256);
    EXPECT_LT(tileWidth, 512);
}

TEST(OnlineTileGrid, NeedsAtMostAFewTilesMoreThanTheViewHolds)
{
    // Sides of whole tiles, so the bound is exact.
    const QSizeF size(1280, 768);
    const double bound = (size.width() / 256 + 3) * (size.height() / 256 + 3);
    for (double zoom = 0.5; zoom < 5e5; zoom *= 1.37) {
        for (const QPointF pan : {QPointF(0, 0), QPointF(123.5, -77.25), QPointF(-4000, 9000)}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " pan " << pan.x() << "," << pan.y());
            EXPECT_LE(static_cast<double>(tilesForView(ViewerBasemap::esriHybrid, kWorld, zoom, pan, size).size()),
                      bound);
        }
    }
}

TEST(OnlineTileServers, BuildsAddressesFromTheServiceBaseAndTheTileNumbers)
{
    const OnlineTileServers servers;
    struct Case {
        ViewerBasemap basemap;
        QString tile;
        QString overlay;
    };
    const Case cases[] = {
        {ViewerBasemap::openStreetMap, "https://tile.openstreetmap.org/5/17/11.png", ""},
        {ViewerBasemap::esriSatellite,
         "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/5/11/17", ""},
        {ViewerBasemap::esriHybrid,
         "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/5/11/17",
         "https://server.arcgisonline.com/ArcGIS/rest/services/Reference/World_Boundaries_and_Places/MapServer/tile/5/11/17"},
        {ViewerBasemap::none, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile.toStdString());
        EXPECT_EQ(servers.tileAddress(c.basemap, 5, 17, 11), c.tile);
        EXPECT_EQ(servers.overlayAddress(c.basemap, 5, 17, 11), c.overlay);
    }
    EXPECT_EQ(servers.tileAddress(ViewerBasemap::openStreetMap, 0, 0, 0), "https://tile.openstreetmap.org/0/0/0.png");
}

TEST(OnlineTileServers, TakesOnlyPlainBaseAddressesFromTheSettings)
{
    struct Case {
        QString stored;
        QString used;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"https://tiles.example.org/", "https://tiles.example.org"},
        {"HTTPS://Tiles.Example.org", "https://tiles.example.org"},
        {"", OnlineTileServers::kDefaultStreetMap},
        {"ftp://tiles.example.org", OnlineTileServers::kDefaultStreetMap},
        {"file:///etc/passwd", OnlineTileServers::kDefaultStreetMap},
        {"https://user:secret@tiles.example.org", OnlineTileServers::kDefaultStreetMap},
        {"https://tiles.example.org/x", OnlineTileServers::kDefaultStreetMap},
        {"https://tiles.example.org?q=1", OnlineTileServers::kDefaultStreetMap},
        {"https://tiles.example.org#f", OnlineTileServers::kDefaultStreetMap},
        {"tiles.example.org", OnlineTileServers::kDefaultStreetMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        platform::InMemorySettingsStore store;
        store.setString(OnlineTileServers::kStreetMapKey, c.stored);
        const OnlineTileServers servers = OnlineTileServers::fromSettings(store);
        EXPECT_EQ(servers.streetMap(), c.used);
        EXPECT_EQ(servers.imagery(), OnlineTileServers::kDefaultImagery);
    }
}
