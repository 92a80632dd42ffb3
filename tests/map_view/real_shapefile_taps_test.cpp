// Taps on known places of real shapefile sets, each compiled, written as a package and read
// back as the Data Viewer reads it (display simplification included), in the layer's own
// units and in Web Mercator display.
#include "map_view/feature_hit_test.h"
#include "support/real_shapefile_sets.h"
#include "support/viewer_layers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace formloom;
using formloom::test::realShapefileSets;
using formloom::test::viewerLayersOf;

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Tap {
    const char* place;
    // Where to tap in the layer's own units, and in longitude and latitude (NaN for a
    // layer that has no longitude and latitude form).
    double x, y;
    double longitude, latitude;
    // Half the side of the view's extent round the tap: in layer units and in degrees.
    double halfExtent, halfDegrees;
    // The first hit (0 for none), the attribute that names it and the name; a feature that
    // must not be hit (0 for none).
    std::int64_t id;
    const char* field;
    const char* name;
    std::int64_t notHit;
};

struct SetTaps {
    const char* path;
    std::vector<Tap> taps;
};

// Places by their longitude and latitude; in NY8_utm18 also by their UTM zone 18 north
// coordinates, worked out with the forward projection.
const SetTaps kSets[] = {
    {kSpData "world.shp",
     {
         {"Free State", 25, -29, 25, -29, 1, 1, 26, "name_long", "South Africa", 0},
         {"Saskatchewan", -100, 55, -100, 55, 1, 1, 4, "name_long", "Canada", 0},
         {"Yamoussoukro", -5.5, 7.5, -5.5, 7.5, 1, 1, 61, "name_long", "Côte d'Ivoire", 0},
         // Lesotho is a hole in South Africa's polygon.
         {"Maseru", 28.2, -29.6, 28.2, -29.6, 1, 1, 27, "name_long", "Lesotho", 26},
     }},
    {kSpData "NY8_utm18.shp",
     {
         {"Syracuse", 406550, 4766795, -76.1474, 43.0481, 1000, 0.01, 140, "AREANAME", "Syracuse city", 0},
         {"Binghamton", 424091, 4661143, -75.9180, 42.0987, 1000, 0.01, 14, "AREANAME", "Binghamton city", 0},
         {"Ithaca", 376919, 4700160, -76.4966, 42.4440, 1000, 0.01, 268, "AREANAME", "Ithaca city", 0},
     }},
    {kSf "nc.shp",
     {
         {"Raleigh", -78.6382, 35.7796, -78.6382, 35.7796, 0.05, 0.05, 37, "NAME", "Wake", 0},
         {"Charlotte", -80.8431, 35.2271, -80.8431, 35.2271, 0.05, 0.05, 68, "NAME", "Mecklenburg", 0},
         {"Asheville", -82.5515, 35.5951, -82.5515, 35.5951, 0.05, 0.05, 53, "NAME", "Buncombe", 0},
     }},
    {kSf "storms_xyz.shp",
     {
         {"end of the first track", -28.6, 30.9, -28.6, 30.9, 2, 2, 1, nullptr, nullptr, 0},
     }},
    // Local units without a coordinate system: no Web Mercator form, so no hit there.
    {kSpData "baltim.shp",
     {
         {"first house", 907, 534, kNone, kNone, 5, 5, 1, nullptr, nullptr, 0},
         {"last house", 914, 558, kNone, kNone, 5, 5, 211, nullptr, nullptr, 0},
     }},
    // A multi-point is hit at the mean of its points, not at a point of it.
    {kGoShp "multipoint.shp",
     {
         {"mean", 5, 25.0 / 3.0, 5, 25.0 / 3.0, 10, 10, 1, nullptr, nullptr, 0},
         {"member", 10, 10, 10, 10, 10, 10, 0, nullptr, nullptr, 1},
     }},
};

QString attributeText(const CompiledMapFeature& feature, const char* field)
{
    const std::optional<MapAttributeValue> value = feature.attributes().find(QString::fromUtf8(field));
    const QString* text = value ? std::get_if<QString>(&*value) : nullptr;
    return text != nullptr ? *text : QString();
}

} // namespace

TEST(RealShapefileTaps, KnownFeaturesInNativeAndWebMercatorDisplay)
{
    const std::optional<QString>& cache = realShapefileSets();
    if (!cache)
        GTEST_SKIP() << "the real shapefile sets could not be fetched from the Debian archive (offline?)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSizeF size(840, 640);
    for (const SetTaps& set : kSets) {
        SCOPED_TRACE(set.path);
        const std::vector<MapLayerSource> layers = viewerLayersOf(*cache + "/" + set.path, QDir(dir.path()));
        ASSERT_EQ(layers.size(), 1u);
        LayerViewCaches caches;
        for (const Tap& tap : set.taps) {
            for (const bool webMercator : {false, true}) {
                SCOPED_TRACE(testing::Message() << tap.place << (webMercator ? " in Web Mercator" : " in layer units"));
                if (webMercator && std::isnan(tap.longitude)) {
                    // Without a longitude and latitude form nothing is hit in Web Mercator display.
                    const std::vector<double> world{-180, -85, 180, 85};
                    EXPECT_TRUE(hitTestAll(QPointF(420, 320), size, layers, world, QPointF(), true, 1, caches).empty());
                    continue;
                }
                const double x = webMercator ? tap.longitude : tap.x;
                const double y = webMercator ? tap.latitude : tap.y;
                const double half = webMercator ? tap.halfDegrees : tap.halfExtent;
                const std::vector<double> extent{x - half, y - half, x + half, y + half};
                const DataMapTransform view(size, extent, QPointF(), webMercator, 1);
                const std::vector<FeatureHit> hits =
                    hitTestAll(view.point(x, y), size, layers, extent, QPointF(), webMercator, 1, caches);

                ASSERT_EQ(hits.empty(), tap.id == 0);
                if (tap.id != 0) {
                    EXPECT_EQ(hits.front().feature->id(), tap.id);
                    EXPECT_EQ(hits.front().feature.get(), layers[0].features[hits.front().featureIndex].get());
                    if (tap.name != nullptr) {
                        EXPECT_EQ(attributeText(*hits.front().feature, tap.field), QString::fromUtf8(tap.name));
                    }
                }
                for (const FeatureHit& hit : hits)
                    EXPECT_NE(hit.feature->id(), tap.notHit);
            }
        }
    }
}
