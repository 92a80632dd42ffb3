// The probe's pack sub-command: a package in, the native map byte stream out, read back by
// the host's reader through read-lcn1.
#include "core/date_time.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"

#include "support/map_layer_support.h"
#include "support/probe_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace formloom;
using namespace formloom::test;

namespace {

// A package of a UTM point layer and a geographic line layer.
QString writeSamplePackage(const QTemporaryDir& dir)
{
    // Layer 0 has a Point and a two-point MultiPoint, and the line layer has two vertices. That
    // gives the 3 features and 5 points read-lcn1 must report, across 2 layers.
    std::vector<MapLayerSource> layers;
    layers.push_back(
        layerOf(QStringLiteral("point"),
                {featureFromJson(1, R"({"type":"Point","coordinates":[500000,4000000]})"),
                 featureFromJson(2, R"({"type":"MultiPoint","coordinates":[[500100,4000100],[500200,4000200]]})")},
                {500000, 4000000, 500200, 4000200}, QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36N"])")));
    layers.push_back(layerOf(QStringLiteral("line"),
                             {featureFromJson(3, R"({"type":"LineString","coordinates":[[33,36],[33.001,36.001]]})")},
                             {33, 36, 33.001, 36.001}));
    // layerOf sets no custom id here, so the second layer's id is assigned after construction.
    layers[1].id = QStringLiteral("roads");
    return KvxPackageService().writePackage(layers, dir.filePath(QStringLiteral("sample.kvx")),
                                            QStringLiteral("sample"), *DateTime::parse(u"2024-05-06T07:08:09Z"));
}

} // namespace

TEST(ProbePack, WritesTheStreamOfThePackagesLayersInEitherCoordinates)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = writeSamplePackage(dir);
    // The package is read back in process, so the expected stream is built from the same layers
    // the probe reads.
    const std::vector<MapLayerSource> read = KvxPackageService().readPackage(package);

    // Both coordinate modes are packed, with --web-mercator added only on the second pass.
    for (const bool webMercator : {false, true}) {
        const QString out = dir.filePath(webMercator ? QStringLiteral("mercator.lcn1") : QStringLiteral("raw.lcn1"));
        QStringList args{QStringLiteral("pack"), package, out};
        if (webMercator)
            args << QStringLiteral("--web-mercator");
        const ProbeRun packed = runProbe(args);
        ASSERT_EQ(packed.exitCode, 0) << packed.err.toStdString();
        // The probe's file must equal, byte for byte, what packLayers builds in process for the
        // same mode.
        EXPECT_EQ(readFile(out), NativeMapStreamWriter::packLayers(read, webMercator));

        // The read-back summary counts are the same in both modes, since only the coordinates
        // change.
        const ProbeRun summary = runProbe({QStringLiteral("read-lcn1"), out});
        EXPECT_EQ(summary.exitCode, 0) << summary.err.toStdString();
        EXPECT_EQ(summary.out, R"({"ok": true, "layers": 2, "features": 3, "points": 5})");
    }
}

TEST(ProbePack, RefusesMissingPackagesAndWrongArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.lcn1"));
    // The output path must not exist after a failed pack, just as after the non-ZIP input below.
    const ProbeRun missing = runProbe({QStringLiteral("pack"), dir.filePath(QStringLiteral("missing.kvx")), out});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_FALSE(missing.err.isEmpty());
    EXPECT_FALSE(QFile::exists(out));

    const QString notAPackage = dir.filePath(QStringLiteral("text.kvx"));
    ASSERT_TRUE(writeFile(notAPackage, "not a zip archive"));
    EXPECT_EQ(runProbe({QStringLiteral("pack"), notAPackage, out}).exitCode, 3);
    EXPECT_FALSE(QFile::exists(out));

    // Without an output path the call is a usage error, exit 2, before any input is read.
    EXPECT_EQ(runProbe({QStringLiteral("pack"), notAPackage}).exitCode, 2);
}
