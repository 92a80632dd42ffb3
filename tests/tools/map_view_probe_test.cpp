// The probe's transform, query and hit sub-commands.
#include "core/date_time.h"
#include "services/kvx_package_service.h"

#include "support/map_layer_support.h"
#include "support/probe_run.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace formloom;
using namespace formloom::test;

namespace {

// The WKT carries only a zone name and an authority code. The hit test in the Web Mercator display
// still places layer 1's points by it, as shown in HitInWebMercatorDisplay.
const QString kProbeUtm = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 33N",AUTHORITY["EPSG","32633"]])");

// Layer 0, in local units (no longitude/latitude form): a square and two points on it;
// layer 1: two UTM points 1 km apart, the second north of the first.
QString writeSamplePackage(const QTemporaryDir& dir)
{
    // Layer 0 covers 0..1000 by 0..500. In the 840x640 views below, at zoom 1 its point (500, 250)
    // falls on screen (420, 320) and its point (900, 450) falls on (740, 160).
    std::vector<MapLayerSource> layers;
    layers.push_back(
        layerOf(QStringLiteral("polygon"),
                {featureFromJson(10, R"({"type":"Polygon","coordinates":[[[0,0],[1000,0],[1000,500],[0,500]]]})"),
                 featureFromJson(11, R"({"type":"Point","coordinates":[500,250]})"),
                 featureFromJson(12, R"({"type":"Point","coordinates":[900,450]})")},
                {0, 0, 1000, 500}));
    layers.push_back(layerOf(QStringLiteral("point"),
                             {featureFromJson(20, R"({"type":"Point","coordinates":[500000,5000000]})"),
                              featureFromJson(21, R"({"type":"Point","coordinates":[500000,5001000]})")},
                             {500000, 5000000, 500000, 5001000}, kProbeUtm));
    // A fixed creation time keeps the package contents the same on every run; the returned path
    // feeds the probe calls.
    return KvxPackageService().writePackage(layers, dir.filePath(QStringLiteral("sample.kvx")),
                                            QStringLiteral("sample"), *DateTime::parse(u"2024-05-06T07:08:09Z"));
}

} // namespace

// transform takes the view width and height, then an extent minX minY maxX maxY, then options.
// Screen y grows downward, so maxY is at the top.
TEST(ProbeMapView, TransformPrintsTheFitAndMapsBothWays)
{
    struct Case {
        QStringList args;
        QByteArray out;
    };
    // In the first case, scale 8 fits the 100-unit width into 800 of the 840 px, left is
    // (840-800)/2 = 20 and top is (640-400)/2 = 120. Point (0, 50) lands at (20, 120), and screen
    // (420, 320) maps back to (50, 25). The visible rect reaches 5 units, which is 40 px, past
    // each screen edge: (0-20)/8 - 5 = -7.5. In the second case, zoom 2 doubles the scale to 16,
    // and the centred left of -380 plus a pan of 10 gives -370.
    const Case cases[] = {
        {{"840", "640", "0", "0", "100", "50", "--point", "0", "50", "--point", "100", "0", "--screen", "420", "320"},
         R"({"effectiveExtent":[0.0,0.0,100.0,50.0],"width":100.0,"height":50.0,"scale":8.0,"left":20.0,"top":120.0,)"
         R"("visibleRect":[-7.5,-20.0,107.5,70.0],"points":[[20.0,120.0],[820.0,520.0]],"screens":[[50.0,25.0]]})"},
        {{"840", "640", "0", "0", "100", "50", "--zoom", "2", "--pan", "10", "-20"},
         R"({"effectiveExtent":[0.0,0.0,100.0,50.0],"width":100.0,"height":50.0,"scale":16.0,"left":-370.0,)"
         R"("top":-100.0,"visibleRect":[20.625,1.25,78.125,46.25],"points":[],"screens":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProbeRun run = runProbe(QStringList{QStringLiteral("transform")} + c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }

    // Web Mercator display with the inverse UTM converter: easting 500000 on the equator of
    // zone 31 north is longitude 3, latitude 0, the centre of this extent.
    const ProbeRun mercator =
        runProbe({QStringLiteral("transform"), "840", "640", "2", "-1", "4", "1", "--web-mercator", "--utm", "31N",
                  "--point", "500000", "0", "--screen", "420", "320"});
    ASSERT_EQ(mercator.exitCode, 0) << mercator.err.toStdString();
    const QJsonObject fit = QJsonDocument::fromJson(mercator.out).object();
    // In this display the effective extent is in normalized Web Mercator units, where x =
    // (longitude + 180) / 360; longitude 2 gives 182/360.
    EXPECT_NEAR(fit["effectiveExtent"][0].toDouble(), 182.0 / 360.0, 1e-15);
    EXPECT_NEAR(fit["effectiveExtent"][2].toDouble(), 184.0 / 360.0, 1e-15);
    EXPECT_NEAR(fit["points"][0][0].toDouble(), 420.0, 1e-9);
    EXPECT_NEAR(fit["points"][0][1].toDouble(), 320.0, 1e-9);
    // Screen coordinates map back into the same normalized units, not into degrees; the equator
    // sits at y 0.5.
    EXPECT_NEAR(fit["screens"][0][0].toDouble(), 0.5 + 3.0 / 360.0, 1e-12);
    EXPECT_NEAR(fit["screens"][0][1].toDouble(), 0.5, 1e-12);
}

// query takes a package, a layer index and a box in that layer's units, and prints matching
// feature ids. hit takes a package, the view size, a screen point and the view extent, and prints
// layer and feature pairs.
TEST(ProbeMapView, QueryAndHitReadThePackageAsTheViewerDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = writeSamplePackage(dir);

    struct Case {
        QStringList args;
        QByteArray out;
    };
    // In Web Mercator mode, layer 0 has no longitude and latitude form and so yields nothing.
    // Layer 1's UTM points fall inside the normalized box 0..1.
    const Case cases[] = {
        // Cell order, then the square, which spans too many cells.
        {{"query", package, "0", "-5000", "-5000", "5000", "5000"}, "[11,12,10]"},
        {{"query", package, "0", "890", "440", "910", "460"}, "[12,10]"},
        {{"query", package, "0", "2000", "2000", "3000", "3000"}, "[]"},
        {{"query", package, "0", "0", "0", "1", "1", "--web-mercator"}, "[]"},
        {{"query", package, "1", "0", "0", "1", "1", "--web-mercator"}, "[20,21]"},
        // The point lies on the square, both at distance 0: the point came first in the query.
        {{"hit", package, "840", "640", "420", "320", "--extent", "0", "0", "1000", "500"},
         R"([{"layer":0,"featureId":11},{"layer":0,"featureId":10}])"},
        {{"hit", package, "840", "640", "900", "320", "--extent", "0", "0", "1000", "500"}, "[]"},
        // (900, 450) is at (740, 160) at zoom 1; zoomed in twice and panned it is under (420, 320).
        {{"hit", package, "840", "640", "420", "320", "--extent", "0", "0", "1000", "500", "--zoom", "2", "--pan",
          "-640", "320"},
         R"([{"layer":0,"featureId":12},{"layer":0,"featureId":10}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // The first argument of each case is already the sub-command, so args go to the probe as
        // they are.
        const ProbeRun run = runProbe(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }
}

// The test finds where the first UTM point is drawn in a longitude and latitude view, then taps
// exactly there with the same extent.
TEST(ProbeMapView, HitInWebMercatorDisplay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = writeSamplePackage(dir);
    // A view round the UTM points in longitude and latitude, tapped on the first; the local
    // layer has no place in this display.
    const ProbeRun corners = runProbe({QStringLiteral("transform"), "840", "640", "14.9", "45.1", "15.1", "45.2",
                                       "--web-mercator", "--utm", "33N", "--point", "500000", "5000000"});
    ASSERT_EQ(corners.exitCode, 0);
    // The offset 11 is the length of the text "points":[[, so point starts at the first point's x
    // value.
    const QByteArray point = corners.out.mid(corners.out.indexOf("\"points\":[[") + 11);
    // Everything up to the closing bracket is split at the comma into its x and y text, which are
    // passed on unchanged to keep full precision.
    const QList<QByteArray> xy = point.left(point.indexOf(']')).split(',');
    ASSERT_EQ(xy.size(), 2);
    const ProbeRun run =
        runProbe({QStringLiteral("hit"), package, "840", "640", QString::fromLatin1(xy[0]), QString::fromLatin1(xy[1]),
                  "--extent", "14.9", "45.1", "15.1", "45.2", "--web-mercator"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, R"([{"layer":1,"featureId":20}])");
}

// Exit 2 covers malformed arguments: a short extent, a non-number, zone 61 beyond the 60 UTM
// zones, a zone without a hemisphere, a --point with one value, layer indices outside 0..1, and
// hit without --extent. Exit 3 covers a missing package, and an extent that leads to a NaN the
// JSON output could not hold.
TEST(ProbeMapView, RefusesBadArgumentsAndPackages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = writeSamplePackage(dir);
    const QString missing = dir.filePath(QStringLiteral("missing.kvx"));
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"transform", "840", "640", "0", "0", "100"}, 2},
        {{"transform", "840", "640", "0", "0", "100", "x"}, 2},
        {{"transform", "840", "640", "0", "0", "100", "50", "--utm", "61N"}, 2},
        {{"transform", "840", "640", "0", "0", "100", "50", "--utm", "33"}, 2},
        {{"transform", "840", "640", "0", "0", "100", "50", "--point", "1"}, 2},
        // A NaN has no JSON form: the transform is refused rather than printed as null.
        {{"transform", "840", "640", "NaN", "0", "100", "50"}, 3},
        {{"query", package, "2", "0", "0", "1", "1"}, 2},
        {{"query", package, "-1", "0", "0", "1", "1"}, 2},
        {{"query", missing, "0", "0", "0", "1", "1"}, 3},
        {{"hit", package, "840", "640", "420", "320"}, 2},
        {{"hit", missing, "840", "640", "420", "320", "--extent", "0", "0", "100", "50"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProbeRun run = runProbe(c.args);
        // Every refusal must leave stdout empty and put some text on stderr.
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
}
