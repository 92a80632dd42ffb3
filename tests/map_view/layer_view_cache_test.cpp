/*
 * Tests how a layer's view data is built lazily, kept and reused. A LayerViewCache holds
 * per-feature bounds, a native and a Web Mercator spatial index, and converted points for each
 * converter. Each is built on first request and then handed back by address. LayerViewCaches keeps
 * one cache per layer: a cache survives edits to name, style and visibility, but is replaced when
 * the features list, extent or coordinate system changes. A copy of a layer counts as a different
 * layer. A cache can be taken out of the collection and adopted back, and it keeps whatever was
 * built while it was away.
 */
#include "map_view/layer_view_caches.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;

namespace {

// A UTM coordinate system the cache can convert from; the UTM tests assert that a converter exists
// for layers built with it.
const QString kUtm33N = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 33N",AUTHORITY["EPSG","32633"]])");

// A UTM layer of `count` two-point lines laid out on a grid of 100 m squares.
MapLayerSource utmLines(std::size_t count)
{
    std::vector<MapFeaturePointer> features;
    // Features fill rows of 300 columns, 100 m apart. For example, i = 301 gives x = 400100 and y
    // = 5000100, and the feature's line runs to (400150, 5000180).
    for (std::size_t i = 0; i < count; ++i) {
        const double x = 400000.0 + 100.0 * static_cast<double>(i % 300);
        const double y = 5000000.0 + 100.0 * static_cast<double>(i / 300);
        // Feature ids start at 1, while the cache addresses features by their 0-based position.
        features.push_back(makeMapFeature(static_cast<std::int64_t>(i + 1),
                                          MapGeometry::lineString({x, y, x + 50, y + 80}), MapAttributes()));
    }
    // 10000 features fill rows 0 to 33, so y stays below 5003400, inside the 30 km by 10 km
    // extent.
    return layerOf(QStringLiteral("line"), std::move(features), {400000, 5000000, 430000, 5010000}, kUtm33N);
}

} // namespace

TEST(LayerViewCache, BoundsAndNativeIndexSkipFeaturesWithoutPositions)
{
    // The second feature is a line with no coordinates, so it has no position at all.
    const MapLayerSource layer = layerOf(QStringLiteral("line"),
                                         {featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[10,0]]})"),
                                          featureFromJson(2, R"({"type":"LineString","coordinates":[]})"),
                                          featureFromJson(3, R"({"type":"Point","coordinates":[20,5]})")},
                                         {0, 0, 20, 5});
    LayerViewCache cache(layer);
    // The expected rectangle is the line's bounds widened by 15% of each extent on both sides: 10
    // wide gives 1.5. The zero height is widened as if it were 1e-4.
    EXPECT_EQ(cache.featureBounds(0), (MapRect{-1.5, -0.15 * 1e-4, 11.5, 0.15 * 1e-4}));
    EXPECT_FALSE(cache.featureBounds(1));
    const FeatureSpatialIndex& native = cache.spatialIndex(false);
    // Only positions 0 and 2 are indexed; the empty line is left out, so the query returns
    // positions and not ids.
    EXPECT_EQ(native.entryCount(), 2u);
    EXPECT_EQ(native.query(MapRect{-100, -100, 100, 100}), (std::vector<std::uint32_t>{0, 2}));
    // Built once: the same index again.
    EXPECT_EQ(&cache.spatialIndex(false), &native);
    // Position 3 is past the layer's three features.
    EXPECT_THROW(cache.featureBounds(3), std::out_of_range);
}

TEST(LayerViewCache, WebMercatorIndexNeedsAConverter)
{
    // Geographic: each rectangle spans the five converted points of the padded bounds.
    const MapLayerSource geographic =
        layerOf(QStringLiteral("line"), {featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[90,60]]})")},
                {0, 0, 90, 60});
    LayerViewCache cache(geographic);
    // The padded bounds (-13.5, -9) to (103.5, 69) are 15% of 90 and 60 beyond the data.
    const FeatureSpatialIndex& mercator = cache.spatialIndex(true);
    ASSERT_EQ(mercator.entryCount(), 1u);
    const ProjectedPoint low = webMercator(-13.5, -9.0);
    const ProjectedPoint high = webMercator(103.5, 69.0);
    // The extent's top holds the converted lower corner's y, so top is the smaller Web Mercator y.
    EXPECT_DOUBLE_EQ(mercator.extent().left, low.x);
    EXPECT_DOUBLE_EQ(mercator.extent().top, low.y);
    EXPECT_DOUBLE_EQ(mercator.extent().right, high.x);
    EXPECT_DOUBLE_EQ(mercator.extent().bottom, high.y);
    EXPECT_NE(&mercator, &cache.spatialIndex(false));

    // Neither geographic nor UTM: no converter, an empty Web Mercator index.
    const MapLayerSource local =
        layerOf(QStringLiteral("line"),
                {featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[900,600]]})")}, {0, 0, 900, 600});
    LayerViewCache localCache(local);
    // Coordinates from 0 to 900 with no coordinate system give the cache nothing to convert with.
    EXPECT_FALSE(localCache.converter());
    EXPECT_EQ(localCache.spatialIndex(true).entryCount(), 0u);
    // The empty index still reports a unit extent rather than an empty one.
    EXPECT_EQ(localCache.spatialIndex(true).extent(), (MapRect{0, 0, 1, 1}));
    EXPECT_EQ(localCache.spatialIndex(false).entryCount(), 1u);
}

TEST(LayerViewCache, WebMercatorPointsAreConvertedOncePerConverter)
{
    // Large enough to be converted in several runs at once.
    const MapLayerSource layer = utmLines(10000);
    LayerViewCache cache(layer);
    ASSERT_TRUE(cache.converter());
    // Each line contributes its two points, so 10000 features give 20000 points.
    const WebMercatorPoints& points = cache.webMercatorPoints(*cache.converter());
    EXPECT_EQ(points.featureCount(), 10000u);
    EXPECT_EQ(points.pointCount(), 20000u);
    for (std::size_t i = 0; i < layer.features.size(); i += 997) {
        const std::span<const double> xy = layer.features[i]->geometry().coordinates();
        const std::span<const double> converted = points.feature(i);
        ASSERT_EQ(converted.size(), xy.size());
        for (std::size_t k = 0; k < xy.size(); k += 2) {
            const ProjectedPoint expected = projectPointForBasemap(*cache.converter(), xy[k], xy[k + 1]);
            // Compared exactly: converting in batches must give the same bits as converting one
            // point at a time.
            EXPECT_EQ(converted[k], expected.x);
            EXPECT_EQ(converted[k + 1], expected.y);
        }
    }
    EXPECT_EQ(&cache.webMercatorPoints(*cache.converter()), &points);
    // Points are cached per converter, so a second converter gets its own set. With the identity
    // converter, the raw UTM numbers go straight into webMercator.
    const WebMercatorPoints& identity = cache.webMercatorPoints(CoordinateConverter::identity());
    EXPECT_NE(&identity, &points);
    EXPECT_EQ(identity.feature(0)[0], webMercator(400000, 5000000).x);
}

TEST(LayerViewCaches, OneCachePerLayerNeverAnotherLayers)
{
    LayerViewCaches caches;
    MapLayerSource layer = utmLines(10);
    // The first call creates the cache; later calls for the same layer return it.
    LayerViewCache& first = caches.forLayer(layer);
    EXPECT_EQ(&caches.forLayer(layer), &first);
    EXPECT_EQ(caches.size(), 1u);

    // Style, name and visibility edits keep the cache.
    layer.name = QStringLiteral("Renamed");
    layer.visible = false;
    layer.style.strokeColor = QStringLiteral("#000000");
    // isFor stays true while the features list, extent and coordinate system are unchanged.
    EXPECT_TRUE(first.isFor(layer));
    EXPECT_EQ(&caches.forLayer(layer), &first);

    // A copy is another layer with a cache of its own, sharing nothing with the original's.
    std::vector<MapLayerSource> kept;
    // The copy held in kept gets its own serial, so the collection treats it as another layer.
    kept.push_back(layer);
    const MapLayerSource& copy = kept.front();
    LayerViewCache& copyCache = caches.forLayer(copy);
    EXPECT_NE(&copyCache, &first);
    EXPECT_FALSE(first.isFor(copy));
    EXPECT_EQ(caches.size(), 2u);

    // Replaced features, extent or coordinate system: a fresh cache for the layer.
    for (int change = 0; change < 3; ++change) {
        LayerViewCache& before = caches.forLayer(layer);
        if (change == 0)
            layer.features =
                MapFeatureList(std::vector<MapFeaturePointer>(layer.features.begin(), layer.features.end()));
        else if (change == 1)
            layer.extent[0] -= 1.0;
        else
            layer.crsWkt = std::nullopt;
        EXPECT_FALSE(before.isFor(layer));
        LayerViewCache& after = caches.forLayer(layer);
        EXPECT_TRUE(after.isFor(layer));
        EXPECT_TRUE(after.features().isSameList(layer.features));
    }
    // The last change removed the coordinate system, so the fresh cache has no converter.
    EXPECT_FALSE(caches.forLayer(layer).converter());

    // Released with their layers.
    caches.keepOnly(kept);
    EXPECT_EQ(caches.size(), 1u);
    EXPECT_EQ(&caches.forLayer(copy), &copyCache);
    caches.release(copy.serial());
    EXPECT_EQ(caches.size(), 0u);
}

TEST(LayerViewCaches, CachesHandedToAnotherThreadComeBackWithWhatWasBuilt)
{
    const MapLayerSource layer = utmLines(600);
    LayerViewCaches caches;
    // Nothing has been built yet, so there is nothing to draw from.
    EXPECT_FALSE(caches.hasDrawSource(layer, false));
    const FeatureSpatialIndex* native = &caches.spatialIndexForLayer(layer, false);
    EXPECT_TRUE(caches.hasDrawSource(layer, false));
    EXPECT_FALSE(caches.hasDrawSource(layer, true));

    // Taken away, the layer has nothing; given back, it keeps what it had and what was added.
    std::unique_ptr<LayerViewCache> away = caches.take(layer);
    EXPECT_EQ(caches.size(), 0u);
    EXPECT_FALSE(caches.hasDrawSource(layer, false));
    // Built on the taken cache; adopting it back makes these visible to the collection.
    away->sharedSpatialIndex(true);
    away->sharedWebMercatorPoints(*away->converter());
    caches.adopt(std::move(away));
    EXPECT_TRUE(caches.hasDrawSource(layer, true));
    // The native index built before the take comes back at the same address.
    EXPECT_EQ(&caches.spatialIndexForLayer(layer, false), native);

    // A copy of the layer is another layer: its cache is its own.
    const MapLayerSource copy = layer;
    EXPECT_FALSE(caches.hasDrawSource(copy, false));
    // For a layer with no cache, take creates a fresh one that has nothing built.
    std::unique_ptr<LayerViewCache> fresh = caches.take(copy);
    EXPECT_EQ(fresh->layerSerial(), copy.serial());
    EXPECT_FALSE(fresh->hasSpatialIndex(false));
    // Web Mercator display needs the points only of a layer that converts.
    const MapLayerSource plain =
        layerOf(QStringLiteral("line"), {featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[10,0]]})")},
                {1000, 1000, 2000, 2000});
    // This layer has no coordinate system and so no converter. The Web Mercator index alone is
    // enough to draw from.
    caches.spatialIndexForLayer(plain, true);
    EXPECT_TRUE(caches.hasDrawSource(plain, true));
}
