// Runs formloom-probe's compile and read-kvx on shapefile sets, as a check from outside would.
#include "services/kvx/zip_archive.h"
#include "support/probe_run.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::ProbeRun;
using formloom::test::runProbe;

namespace {

// Builds the path to a named file in the shapefile fixture folder.
QString setPath(const char* name)
{
    return test::fixturePath(QStringLiteral("shapefile/") + QString::fromUtf8(name));
}

} // namespace

TEST(ShapefileKvxProbe, CompilesASetAndReadsThePackageBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The output path is given without an extension, and .kvx is appended. --created-at fixes the
    // manifest time so the manifest can be matched exactly.
    const ProbeRun compiled =
        runProbe({QStringLiteral("compile"), setPath("lines_pyshp.shp"), dir.filePath("roads_2024"),
                  QStringLiteral("--created-at"), QStringLiteral("2024-05-01T10:20:30.5Z")});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err.toStdString();
    EXPECT_TRUE(compiled.out.isEmpty());
    const QString package = dir.filePath("roads_2024.kvx");
    ASSERT_TRUE(QFileInfo::exists(package));
    // The whole package is loaded into memory and opened as a ZIP to inspect its manifest member
    // directly.
    ZipReader zip(test::readFile(package), std::uint64_t(1) << 30);
    const QByteArray manifest = zip.read(*zip.find("manifest.json"));
    // The name comes from the output file's base name. The time is normalized to three decimals,
    // so .5 becomes .500.
    EXPECT_TRUE(manifest.contains(R"("name":"roads_2024","createdWith":"Lumecarta One - Formloom",)"
                                  R"("createdAt":"2024-05-01T10:20:30.500Z")"));

    const ProbeRun read = runProbe({QStringLiteral("read-kvx"), package});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // The layer id is the shapefile's base name and the layer name is the package name. Three
    // features are listed, with ids 1, 2 and 4; the extent 0..11 by 0..12 spans their coordinates.
    // Style and labels hold the values expected for a fresh layer.
    EXPECT_EQ(read.out.toStdString(),
              R"([{"id":"lines_pyshp","name":"roads_2024","geometryType":"line","featureCount":3,"fields":["NAME"],)"
              R"("extent":[0.0,0.0,11.0,12.0],"crsWkt":null,"visible":true,)"
              R"("style":{"strokeColor":"#2563EB","fillColor":"#93C5FD","strokeWidth":2.0,"outlineWidth":1.5,)"
              R"("pointSize":8.0,"opacity":1.0,"fillOpacity":0.65,"dashed":false,"lineStyle":"solid",)"
              R"("pointShape":"circle"},"labels":{"enabled":false,"field":null,"fontSize":12.0,)"
              R"("textColor":"#111827","haloEnabled":true,"haloColor":"#FFFFFF","haloWidth":2.0,)"
              R"("minimumZoom":0.0,"maximumZoom":24.0,"placementSource":"formloom","pointOffsetPixels":8.0},)"
              R"("features":[{"id":1,"geometry":{"type":"LineString","coordinates":[[0.0,0.0],[1.0,1.0],[2.0,0.0]]},)"
              R"("attributes":{"NAME":"one"}},)"
              R"({"id":2,"geometry":{"type":"MultiLineString","coordinates":[[[0.0,0.0],[0.0,1.0]],)"
              R"([[5.0,5.0],[6.0,6.0],[7.0,5.0]]]},"attributes":{"NAME":"two"}},)"
              R"({"id":4,"geometry":{"type":"LineString","coordinates":[[10.0,10.0],[11.0,12.0]]},)"
              R"("attributes":{"NAME":"four"}}]}])");

    // The package name drops ".kvx" in any case and keeps the path as given.
    ASSERT_EQ(runProbe({QStringLiteral("compile"), setPath("pointm_pyshp.shp"), dir.filePath("Points.KVX")}).exitCode,
              0);
    EXPECT_TRUE(runProbe({QStringLiteral("read-kvx"), dir.filePath("Points.KVX")})
                    .out.startsWith(R"([{"id":"pointm_pyshp","name":"Points",)"));
}

TEST(ShapefileKvxProbe, ReportsFailuresAndUsage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing .shp gives exit 3 with a fixed message, and no package is created.
    const ProbeRun missing = runProbe({QStringLiteral("compile"), dir.filePath("none.shp"), dir.filePath("out")});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.err, "The selected .shp file does not exist.\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.kvx")));

    ASSERT_TRUE(test::writeFile(dir.filePath("fake.kvx"), "not a package"));
    // For a non-package, the message joins a fixed prefix with the ZIP reader's reason.
    const ProbeRun notPackage = runProbe({QStringLiteral("read-kvx"), dir.filePath("fake.kvx")});
    EXPECT_EQ(notPackage.exitCode, 3);
    EXPECT_EQ(notPackage.err,
              "The selected file is not a .kvx package: The file is not a readable ZIP archive (no directory of members was found in it).\n");

    // A missing output path, an unparsable --created-at, and read-kvx without a path are all usage
    // errors, exit 2.
    EXPECT_EQ(runProbe({QStringLiteral("compile"), setPath("lines_pyshp.shp")}).exitCode, 2);
    EXPECT_EQ(runProbe({QStringLiteral("compile"), setPath("lines_pyshp.shp"), dir.filePath("x"),
                        QStringLiteral("--created-at"), QStringLiteral("yesterday")})
                  .exitCode,
              2);
    EXPECT_EQ(runProbe({QStringLiteral("read-kvx")}).exitCode, 2);
}
