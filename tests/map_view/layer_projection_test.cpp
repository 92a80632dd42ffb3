/*
 * Tests how a layer's extent and WKT text decide its display-system key, its longitude-latitude
 * extent for an online basemap, the union of those extents over a list of layers, and the
 * corner-only conversion used as a zoom target. Each test layer comes from layerWith, which builds
 * a polygon layer through layerOf with the given extent and optional WKT.
 */
#include "map_view/layer_projection.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::layerOf;

namespace {

const QString kUtm36S = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36S",AUTHORITY["EPSG","32736"]])");
const QString kUtm37S = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 37S",AUTHORITY["EPSG","32737"]])");
// Written with line breaks, tabs and trailing blanks; its key case shows each inner run of
// whitespace becomes one space and the ends are trimmed.
const QString kLambert = QStringLiteral("PROJCS[\"Lambert\",\n    PROJECTION[\"Lambert_Conformal_Conic\"],\n"
                                        "\t\tUNIT[\"Meter\",1]]  \n");

MapLayerSource layerWith(std::vector<double> extent, std::optional<QString> wkt = std::nullopt)
{
    return layerOf(QStringLiteral("polygon"), {}, std::move(extent), std::move(wkt));
}

} // namespace

TEST(LayerProjection, KeyNamesTheDisplaySystem)
{
    struct Case {
        std::vector<double> extent;
        std::optional<QString> wkt;
        QString key;
    };
    // An extent that fits degree ranges is geographic whatever the WKT says; metre-sized extents
    // take zone and hemisphere from the WKT name or its underscored zone form; any other WKT
    // becomes a wkt: key, and absent or all-whitespace WKT gives unknown.
    const Case cases[] = {
        {{-10, -5, 10, 5}, kUtm37S, QStringLiteral("geographic")},
        {{400000, 8000000, 500000, 9000000}, kUtm37S, QStringLiteral("utm:37:S")},
        {{400000, 4000000, 500000, 4100000}, QStringLiteral("WGS_1984_UTM_Zone_18N"), QStringLiteral("utm:18:N")},
        {{0, 0, 1000, 1000},
         kLambert,
         QStringLiteral("wkt:PROJCS[\"Lambert\", PROJECTION[\"Lambert_Conformal_Conic\"], UNIT[\"Meter\",1]]")},
        {{0, 0, 1000, 1000}, std::nullopt, QStringLiteral("unknown")},
        {{0, 0, 1000, 1000}, QStringLiteral(" \n\t "), QStringLiteral("unknown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(layerProjectionKey(layerWith(c.extent, c.wkt)), c.key);
    }
}

TEST(LayerProjection, OnlineExtentFromNineSamples)
{
    // Geographic: the extent itself.
    EXPECT_EQ(layerOnlineExtent(layerWith({-10, -5, 10, 5})), (std::vector<double>{-10, -5, 10, 5}));
    // UTM 36 south round its central meridian (33° E). The sample at the middle of the
    // southern edge lies farther south than any corner; the zoom-target conversion, which
    // takes the corners only, does not reach it.
    const std::vector<double> utmExtent{400000, 7000000, 600000, 8000000};
    const std::optional<std::vector<double>> online = layerOnlineExtent(layerWith(utmExtent, kUtm36S));
    const std::vector<double> corners = convertExtentForBasemap(utmExtent, kUtm36S);
    const std::vector<double> nineSamples{31.99105763807925, -27.12246964096907, 34.00894236192075,
                                          -18.086394637757184};
    const std::vector<double> fourCorners{31.99105763807925, -27.118845825755482, 34.00894236192075,
                                          -18.086394637757184};
    ASSERT_TRUE(online);
    ASSERT_EQ(corners.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The two results differ only in the minimum latitude; each number may be off by at most
        // 1e-9 degrees.
        EXPECT_NEAR((*online)[i], nineSamples[i], 1e-9);
        EXPECT_NEAR(corners[i], fourCorners[i], 1e-9);
    }

    // No converter, too few numbers, or samples past the longitude range: none.
    EXPECT_FALSE(layerOnlineExtent(layerWith({0, 0, 1000, 1000}, kLambert)));
    // Three numbers are not an extent, so no samples can be taken.
    EXPECT_FALSE(layerOnlineExtent(layerWith({0, 0, 1000}, kUtm36S)));
    EXPECT_FALSE(layerOnlineExtent(layerWith({-50000000, 7000000, 50000000, 8000000}, kUtm36S)));
}

TEST(LayerProjection, OnlineExtentForLayersIsTheUnionOrNothing)
{
    // With no layers the answer is a world extent held to latitude 85 north and south.
    EXPECT_EQ(onlineExtentForLayers({}), (std::vector<double>{-180, -85, 180, 85}));

    std::vector<MapLayerSource> layers;
    layers.push_back(layerWith({-10, -5, 10, 5}));
    layers.push_back(layerWith({20, -30, 40, -20}));
    layers.back().visible = false;
    // The hidden layer still counts: the union of (-10, -5, 10, 5) and (20, -30, 40, -20) takes
    // the least left and bottom and the greatest right and top, giving (-10, -30, 40, 5).
    EXPECT_EQ(onlineExtentForLayers(layers), (std::vector<double>{-10, -30, 40, 5}));

    // One layer that leaves the longitude range spoils the whole list.
    layers.push_back(layerWith({-50000000, 7000000, 50000000, 8000000}, kUtm36S));
    EXPECT_FALSE(onlineExtentForLayers(layers));
}

TEST(LayerProjection, ZoomTargetExtentInLongitudeAndLatitude)
{
    // Degree-sized extents come back unchanged even with a UTM WKT, a WKT with no converter
    // returns its numbers as given, and a short list is passed through rather than rejected.
    EXPECT_EQ(convertExtentForBasemap(std::vector<double>{-10, -5, 10, 5}, kUtm36S),
              (std::vector<double>{-10, -5, 10, 5}));
    EXPECT_EQ(convertExtentForBasemap(std::vector<double>{0, 0, 1000, 1000}, kLambert),
              (std::vector<double>{0, 0, 1000, 1000}));
    EXPECT_EQ(convertExtentForBasemap(std::vector<double>{0, 0, 1000}, kUtm36S), (std::vector<double>{0, 0, 1000}));

    // No range check: corners far outside the zone are passed on as they convert.
    const std::vector<double> far =
        convertExtentForBasemap(std::vector<double>{-50000000, 7000000, 50000000, 8000000}, kUtm36S);
    ASSERT_EQ(far.size(), 4u);
    EXPECT_LT(far[0], -180.0);
    EXPECT_GT(far[2], 180.0);
}
