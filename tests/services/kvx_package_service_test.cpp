/*
 * Tests for the .kvx package service, which writes map layers into a ZIP package with a manifest
 * and one JSON data file per layer, and reads such packages back. Writer tests encode or write
 * layers and open the result with a small ZIP reader, or with Python and unzip, to check member
 * order, member names, exact JSON text and the failure messages. Reader tests build packages by
 * hand from named members and feed them to decodePackage. Some of these packages have bytes
 * patched in their ZIP headers, so that each refusal can be matched against its exact message.
 */
#include "services/kvx_package_service.h"

#include "core/atomic_file.h"
#include "services/kvx/zip_archive.h"
#include "support/map_geometry_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <optional>

using namespace formloom;
using namespace formloom::test;

namespace {

const DateTime kCreatedAt = DateTime::fromMicroseconds(1'714'558'830'123'000, true); // 2024-05-01T10:20:30.123Z

// Parses a JSON object text into feature attributes, keeping the key order of the text; the tests
// use it to build attributes inline.
MapAttributes attributes(const char* json)
{
    const rapidjson::Document document = parseJson(QByteArrayView(json));
    return MapAttributes::fromJson(document);
}

// Builds a line layer whose source path is derived from its id, whose extent is fixed at 0,0 to
// 10,5, and whose fields default to name and type, so a label field outside those two is invalid.
MapLayerSource layer(const QString& id, const QString& name, MapFeatureList features,
                     QStringList fields = {QStringLiteral("name"), QStringLiteral("type")})
{
    return MapLayerSource(id, name, QStringLiteral("/data/") + id + QStringLiteral(".shp"), QStringLiteral("line"),
                          std::move(features), std::move(fields), {0.0, 0.0, 10.0, 5.0}, std::nullopt);
}

// Two features, a line from 0,0 to 10,5 and a point with a non-ASCII name and a null type, so that
// both the alongLine and the pointBeside label placements appear in the written text.
MapFeatureList roadFeatures()
{
    return {makeMapFeature(1, geometryFromText(R"({"type":"LineString","coordinates":[[0,0],[10,5]]})"),
                           attributes(R"({"name":"Main","type":"road"})")),
            makeMapFeature(2, geometryFromText(R"({"type":"Point","coordinates":[1.5,2]})"),
                           attributes(R"({"name":"Río","type":null})"))};
}

// `count` point features with a text each, one of them (when `bad` is given) at a place
// that has no JSON form: enough features for their text to be written in several runs.
MapFeatureList manyPoints(std::size_t count, std::optional<std::size_t> bad = std::nullopt)
{
    // Every feature shares this single-field name list, so each attribute set holds just its
    // "Point i" text.
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    std::vector<MapFeaturePointer> features;
    for (std::size_t i = 0; i < count; ++i) {
        // With no `bad` index no i compares equal, so every x stays finite; for example, i = 1001
        // gives x = 1/7.
        const double x = bad == i ? std::numeric_limits<double>::infinity() : double(i % 1000) / 7;
        features.push_back(makeMapFeature(std::int64_t(i + 1), MapGeometry::point(x, double(i) / 1000),
                                          MapAttributes(names, {QStringLiteral("Point %1").arg(i)})));
    }
    return MapFeatureList(std::move(features));
}

// The members of a package, in order, with their inflated bytes.
std::vector<std::pair<std::string, QByteArray>> membersOf(const QByteArray& package)
{
    std::vector<std::pair<std::string, QByteArray>> members;
    // Reads every member in directory order, so callers can check both the names and the order
    // that the writer chose.
    ZipReader zip(package, std::uint64_t(1) << 30);
    for (std::uint64_t i = 0; i < zip.memberCount(); ++i)
        members.emplace_back(zip.memberName(i), zip.read(i));
    return members;
}

// A package made of the given members, as our archive writer builds them.
QByteArray archive(const std::vector<std::pair<std::string, std::string>>& members)
{
    // Members go in exactly the given order, so a test can place the manifest first, last or leave
    // it out.
    ZipWriter zip;
    for (const auto& [name, bytes] : members)
        zip.add(name, bytes, 0);
    return zip.finish();
}

// Builds a minimal manifest with the given layers array; the signature is passed as raw JSON so a
// test can give a wrong string or a non-string value.
std::string manifestWith(const std::string& layers, const std::string& signature = "\"KVX\"")
{
    return R"({"signature":)" + signature + R"(,"fileType":"OrvantisMapPackage","layers":)" + layers + "}";
}

// Decodes in memory under a fixed package path; the reader tests expect sourcePath and the
// messages to be built from this path.
std::vector<MapLayerSource> decode(const QByteArray& package, KvxGeometry geometry = KvxGeometry::Full)
{
    return KvxPackageService::decodePackage(package, QStringLiteral("/maps/p.kvx"), geometry);
}

// Returns the UserError message, or "no failure" when decoding succeeds, so each case can be
// compared as plain text.
QString decodeFailure(const QByteArray& package)
{
    try {
        decode(package);
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

// Returns the UserError message, or "no failure" when the package is written to the given path.
QString exportFailure(const std::vector<MapLayerSource>& layers, const QString& path)
{
    try {
        KvxPackageService().writePackage(layers, path, QStringLiteral("P"), kCreatedAt);
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

std::string text(const QByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

// The expected texts fix the order of every key, the number format (whole numbers with ".0") and
// the default style and label values that encodePackage writes.
TEST(KvxPackageWriter, WritesTheManifestAndDataFilesInTheirKeyOrder)
{
    MapLayerSource roads = layer("roads", "Roads", roadFeatures());
    roads.labels.enabled = true;
    roads.labels.field = QStringLiteral("name");
    roads.crsWkt = QStringLiteral("GEOGCS[\"WGS 84\"]");
    // Layer data members come before manifest.json, as the two index checks below require.
    const auto members =
        membersOf(KvxPackageService().encodePackage({roads}, QStringLiteral("Field Data"), kCreatedAt));
    ASSERT_EQ(members.size(), 2u);
    // In the expected text, the line label is anchored at the midpoint 5,2.5, and its angle has
    // the magnitude of atan(5/10) with a negative sign. The point label keeps its own position and
    // uses the 8-pixel offset.
    EXPECT_EQ(members[0].first, "layers/roads.json");
    EXPECT_EQ(members[1].first, "manifest.json");
    EXPECT_EQ(text(members[1].second),
              R"({"signature":"KVX","fileType":"OrvantisMapPackage","schemaVersion":2,"packageVersion":"1.1.0",)"
              R"("minimumAppVersion":"1.0.0","name":"Field Data","createdWith":"Lumecarta One - Formloom",)"
              R"("createdAt":"2024-05-01T10:20:30.123Z","layerCount":1,"optimizedForDisplay":false,"layers":[)"
              R"({"id":"roads","name":"Roads","geometryType":"line","featureCount":2,"fields":["name","type"],)"
              R"("extent":[0.0,0.0,10.0,5.0],"crsWkt":"GEOGCS[\"WGS 84\"]","visible":true,)"
              R"("dataPath":"layers/roads.json","sourceFormat":"shapefile","sourceName":"Roads",)"
              R"("style":{"strokeColor":"#2563EB","fillColor":"#93C5FD","strokeWidth":2.0,"outlineWidth":1.5,)"
              R"("pointSize":8.0,"opacity":1.0,"fillOpacity":0.65,"dashed":false,"lineStyle":"solid",)"
              R"("pointShape":"circle"},"labels":{"enabled":true,"field":"name","fontSize":12.0,)"
              R"("textColor":"#111827","haloEnabled":true,"haloColor":"#FFFFFF","haloWidth":2.0,)"
              R"("minimumZoom":0.0,"maximumZoom":24.0,"placementSource":"formloom","pointOffsetPixels":8.0}}]})");
    EXPECT_EQ(text(members[0].second),
              R"({"type":"OrvantisFeatureCollection","layerId":"roads","geometryType":"line",)"
              R"("crsWkt":"GEOGCS[\"WGS 84\"]","extent":[0.0,0.0,10.0,5.0],"features":[)"
              R"({"id":1,"geometry":{"type":"LineString","coordinates":[[0.0,0.0],[10.0,5.0]]},)"
              R"("attributes":{"name":"Main","type":"road"},"labelPlacement":{"mode":"alongLine",)"
              R"("anchor":[5.0,2.5],"angleRadians":-0.4636476090008061,"offsetPixels":0.0}},)"
              R"({"id":2,"geometry":{"type":"Point","coordinates":[1.5,2.0]},"attributes":{"name":"Río","type":null},)"
              R"("labelPlacement":{"mode":"pointBeside","anchor":[1.5,2.0],"angleRadians":0.0,"offsetPixels":8.0}}]})");
}

// Member names are built from layer ids, so each id must be reduced to one safe path segment and
// must not clash with another.
TEST(KvxPackageWriter, WritesEachLayerUnderASafeUniqueId)
{
    // A second "roads" becomes roads_2; "../../x" keeps only its last segment, x; and "Roads"
    // clashes with roads without regard to case, so it becomes roads_3.
    std::vector<MapLayerSource> layers = {layer("roads", "A", {}), layer("roads", "B", {}), layer("../../x", "C", {}),
                                          layer("Roads", "D", {})};
    const auto members = membersOf(KvxPackageService().encodePackage(layers, QStringLiteral("P"), kCreatedAt));
    ASSERT_EQ(members.size(), 5u);
    // The data members follow the order of the layers, and the manifest is member 4, the last one.
    const char* expected[] = {"layers/roads.json", "layers/roads_2.json", "layers/x.json", "layers/roads_3.json"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(members[i].first, expected[i]);
    EXPECT_NE(text(members[1].second).find(R"("layerId":"roads_2")"), std::string::npos);
    const std::string manifest = text(members[4].second);
    EXPECT_NE(manifest.find(R"("id":"x","name":"C")"), std::string::npos);
    EXPECT_NE(manifest.find(R"("dataPath":"layers/roads_3.json")"), std::string::npos);
    // The layers handed over keep their own ids.
    EXPECT_EQ(layers[2].id, "../../x");
}

// Every refused export must leave the existing file byte for byte as it was; the last check shows
// the same path can still be overwritten once the layer is valid.
TEST(KvxPackageWriter, RefusesLayersItCannotWriteAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("out.kvx");
    ASSERT_TRUE(writeFile(path, "old"));

    MapLayerSource roads = layer("roads", "Roads", roadFeatures());
    roads.labels.enabled = true;
    // "NAME" differs in case from the field "name", and the expected message shows this counts as
    // an invalid label field.
    roads.labels.field = QStringLiteral("NAME");
    MapLayerSource noField = roads;
    noField.labels.field.reset();
    // The messages name the layer that failed, even when a valid layer comes before it in the
    // list.
    MapLayerSource nan = layer("roads", "Roads", {makeMapFeature(1, MapGeometry::point(std::nan(""), 1), {})});
    MapLayerSource infiniteExtent = layer("roads", "Roads", {});
    infiniteExtent.extent[2] = std::numeric_limits<double>::infinity();
    // The infinite x sits at feature 59,000 of 60,000, so the refusal comes late in the layer's
    // text and must still leave the old file untouched.
    MapLayerSource lateInfinity = layer("roads", "Roads", manyPoints(60'000, 59'000));
    MapLayerSource infiniteWidth = layer("roads", "Roads", {});
    infiniteWidth.style.strokeWidth = -std::numeric_limits<double>::infinity();

    // Each case pairs a layer list with the full message that export must give; the quotes in the
    // messages are typographic quote marks written as escapes.
    const struct {
        std::vector<MapLayerSource> layers;
        const char* message;
    } cases[] = {
        {{}, "Add at least one map layer before exporting."},
        {{layer("a", "A", {}), roads}, "Layer \u201CRoads\u201D has an invalid label field."},
        {{noField}, "Layer \u201CRoads\u201D has an invalid label field."},
        {{layer("a", "A", {}), nan},
         "Layer \u201CRoads\u201D cannot be exported. The number NaN cannot be saved: only finite numbers can be written."},
        {{infiniteExtent},
         "Layer \u201CRoads\u201D cannot be exported. The number Infinity cannot be saved: only finite numbers can be "
         "written."},
        {{layer("a", "A", {}), lateInfinity},
         "Layer \u201CRoads\u201D cannot be exported. The number Infinity cannot be saved: only finite numbers can be "
         "written."},
        {{infiniteWidth},
         "Layer \u201CRoads\u201D cannot be exported. The number -Infinity cannot be saved: only finite numbers can be "
         "written."},
    };
    // After each case the old file is read back, so a partly written package must never take its
    // place.
    for (const auto& c : cases) {
        EXPECT_EQ(exportFailure(c.layers, path).toStdString(), c.message);
        EXPECT_EQ(readFile(path), "old");
    }
    // The same layer with its "NAME" label turned off has no label field to check, so export
    // succeeds and replaces the file.
    roads.labels.enabled = false;
    EXPECT_EQ(exportFailure({roads}, path), "no failure");
    EXPECT_NE(readFile(path), "old");
}

// With 200,000 features the data text is long enough to be produced in several runs, and the
// member must still equal featureJson() byte for byte.
TEST(KvxPackageWriter, ALayerOfManyFeaturesIsOneTextAsWrittenWhole)
{
    const MapLayerSource points = layer("points", "Points", manyPoints(200'000));
    const std::vector<std::pair<std::string, QByteArray>> members =
        membersOf(KvxPackageService().encodePackage({points}, QStringLiteral("many"), kCreatedAt));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].first, "layers/points.json");
    // Compared as std::string with ASSERT-free EXPECT_TRUE, so a failure does not print megabytes
    // of text.
    EXPECT_TRUE(members[0].second.toStdString() == points.featureJson());
}

TEST(KvxPackageWriter, AppendsTheExtensionUnlessThePathEndsInIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<MapLayerSource> layers = {layer("roads", "Roads", roadFeatures())};
    // The ending is matched without regard to case: "a.KVX" is kept as given, while "b.zip" gets
    // .kvx appended rather than replaced.
    const struct {
        const char* given;
        const char* written;
    } cases[] = {{"a.KVX", "a.KVX"}, {"b.zip", "b.zip.kvx"}, {"c", "c.kvx"}, {"d.kvx", "d.kvx"}};
    for (const auto& c : cases) {
        const QString written =
            KvxPackageService().writePackage(layers, dir.filePath(c.given), QStringLiteral("P"), kCreatedAt);
        EXPECT_EQ(written, dir.filePath(c.written));
        EXPECT_TRUE(QFileInfo::exists(written)) << c.written;
    }

    // exportPackage works through a QFuture and resolves to the path it actually wrote, with the
    // extension added.
    QFuture<QString> exported = KvxPackageService().exportPackage(layers, dir.filePath("e"), QStringLiteral("P"));
    EXPECT_EQ(exported.takeResult(), dir.filePath("e.kvx"));
    // An empty layer list ends the future with KvxStateError, which is thrown from
    // waitForFinished, and no file is created.
    QFuture<QString> refused = KvxPackageService().exportPackage({}, dir.filePath("f"), QStringLiteral("P"));
    EXPECT_THROW(refused.waitForFinished(), KvxStateError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f.kvx")));
}

// Python's zipfile and json, and unzip, read the package without our code.
TEST(KvxPackageWriter, IndependentReadersAcceptThePackage)
{
    // The system's Python first: version-manager shims on PATH take seconds to start.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // Falls back to whatever python3 is found on PATH when none is in /usr/bin.
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // The test needs both tools, so it is skipped rather than failed on machines that lack either
    // one.
    if (python.isEmpty() || unzip.isEmpty())
        GTEST_SKIP() << "python3 or unzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<MapFeaturePointer> many;
    for (int i = 1; i <= 2000; ++i) {
        // 2,000 line features make the big layer's data member large enough to exercise deflate
        // across more than a tiny member; feature 2000 ends up at 1000,500 to 1001,501, as the
        // script checks.
        many.push_back(makeMapFeature(i, MapGeometry::lineString({i * 0.5, i * 0.25, i * 0.5 + 1, i * 0.25 + 1}),
                                      attributes(R"({"name":"Main","type":"road"})")));
    }
    const QString path = KvxPackageService().writePackage(
        {layer("roads", "Roads", roadFeatures()), layer("big", "Big", std::move(many))}, dir.filePath("p.kvx"),
        QStringLiteral("Paquete ñ"), kCreatedAt);

    // unzip -tq tests every member's CRC quietly, and its exit code of 0 is the pass.
    QProcess test;
    test.start(unzip, {QStringLiteral("-tq"), path});
    ASSERT_TRUE(test.waitForFinished(30000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();

    // The script checks that every member is deflated, has mode 0644 as a regular file, and
    // carries kCreatedAt in local time. The seconds are rounded down to an even number because ZIP
    // times have two-second steps. It also checks the JSON key order and the last big feature,
    // then prints "ok".
    const char* script = R"(
import json, stat, sys, time, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = [i.filename for i in z.infolist()]
assert names == ['layers/roads.json', 'layers/big.json', 'manifest.json'], names
local = time.localtime(1714558830)
for i in z.infolist():
    assert i.compress_type == zipfile.ZIP_DEFLATED, i.filename
    mode = i.external_attr >> 16
    assert stat.S_IMODE(mode) == 0o644 and stat.S_ISREG(mode), oct(mode)
    assert i.date_time == tuple(local[:5]) + (local[5] - local[5] % 2,), (i.date_time, local)
pairs = lambda p: p
m = json.loads(z.read('manifest.json').decode('utf-8'), object_pairs_hook=pairs)
assert [k for k, v in m] == ['signature', 'fileType', 'schemaVersion', 'packageVersion', 'minimumAppVersion',
    'name', 'createdWith', 'createdAt', 'layerCount', 'optimizedForDisplay', 'layers'], m
assert dict(m)['name'] == 'Paquete \u00f1'
layers = dict(m)['layers']
assert [k for k, v in layers[1]] == ['id', 'name', 'geometryType', 'featureCount', 'fields', 'extent', 'crsWkt',
    'visible', 'dataPath', 'sourceFormat', 'sourceName', 'style', 'labels'], layers[1]
d = json.loads(z.read('layers/big.json').decode('utf-8'), object_pairs_hook=pairs)
assert [k for k, v in d] == ['type', 'layerId', 'geometryType', 'crsWkt', 'extent', 'features']
features = dict(d)['features']
assert len(features) == 2000 and [k for k, v in features[-1]] == ['id', 'geometry', 'attributes']
assert dict(features[-1])['id'] == 2000 and dict(dict(features[-1])['geometry'])['coordinates'] == [[1000.0, 500.0], [1001.0, 501.0]]
print('ok')
)";
    // The script text is passed with -c and the package path becomes sys.argv[1]; stderr is shown
    // when the output is not "ok".
    test.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(test.waitForFinished(60000));
    EXPECT_EQ(test.readAllStandardOutput().trimmed(), "ok") << test.readAllStandardError().toStdString();
}

// Round-trips a layer through a written file and open(), with non-default values in the
// visibility, CRS, style, labels and count so that each one must be stored and read back.
TEST(KvxPackageReader, ReadsBackWhatWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MapLayerSource roads = layer("roads", "Roads", roadFeatures());
    roads.visible = false;
    roads.crsWkt = QStringLiteral("PROJCS[\"WGS 84 / UTM zone 33N\"]");
    // An eight-digit color and a maximumZoom of 30, above the default of 24, must survive
    // unchanged.
    roads.style.strokeColor = QStringLiteral("#FF112233");
    roads.style.dashed = true;
    roads.style.lineStyle = QStringLiteral("dashDot");
    roads.labels.enabled = true;
    roads.labels.field = QStringLiteral("name");
    roads.labels.maximumZoom = 30;
    roads.labels.haloEnabled = false;
    // The stored count is 10 while only two features exist, so the reader must take featureCount
    // from the manifest rather than count the features.
    roads.totalFeatureCount = 10;
    const QString path = KvxPackageService().writePackage({roads, layer("b", "B", {})}, dir.filePath("p"),
                                                          QStringLiteral("P"), kCreatedAt);

    QFuture<std::vector<MapLayerSource>> opened = KvxPackageService().open(path);
    const std::vector<MapLayerSource> layers = opened.takeResult();
    ASSERT_EQ(layers.size(), 2u);
    const MapLayerSource& read = layers[0];
    EXPECT_EQ(read.id, "roads");
    EXPECT_EQ(read.name, "Roads");
    // sourcePath is replaced by the package path it was opened from, not the original .shp path.
    EXPECT_EQ(read.sourcePath, path);
    EXPECT_EQ(read.geometryType, "line");
    EXPECT_EQ(read.fields, roads.fields);
    EXPECT_EQ(read.extent, roads.extent);
    EXPECT_EQ(read.crsWkt, roads.crsWkt);
    EXPECT_FALSE(read.visible);
    EXPECT_EQ(read.totalFeatureCount, 10);
    // Style and labels are compared through their JSON text, which covers every member at once.
    EXPECT_EQ(jsonText(read.style), jsonText(roads.style));
    EXPECT_EQ(jsonText(read.labels), jsonText(roads.labels));
    ASSERT_EQ(read.features.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        JsonWriter written, back;
        roads.features[i]->toJson(written);
        read.features[i]->toJson(back);
        EXPECT_EQ(back.text(), written.text());
    }
    EXPECT_TRUE(layers[1].features.empty());
    EXPECT_EQ(layers[1].totalFeatureCount, 0);

    // One layer alone, in full; a position past the last layer fails.
    EXPECT_EQ(KvxPackageService().openLayerInFull(path, 1).takeResult().id, "b");
    // The package has layers 0 and 1 only, so position 2 must throw KvxFormatError.
    EXPECT_THROW(KvxPackageService().readLayer(path, 2), KvxFormatError);
}

// In display mode, line and polygon vertices that lie nearly on a straight edge are dropped, while
// points are never thinned; Full mode keeps every vertex.
TEST(KvxPackageReader, SimplifiesLinesForDisplayUnlessAskedForFullGeometry)
{
    const std::string data =
        R"({"features":[{"geometry":{"type":"LineString","coordinates":[[0,0],[500,0.5],[1000,0]]}},)"
        R"({"geometry":{"type":"Polygon","coordinates":[[[0,0],[500,0.5],[1000,0],[1000,1000],[0,1000]]]}},)"
        R"({"geometry":{"type":"MultiPoint","coordinates":[[0,0],[500,0.5],[1000,0]]}}]})";
    const QByteArray package =
        archive({{"l.json", data},
                 {"manifest.json", manifestWith(R"([{"dataPath":"l.json","extent":[0,0,1000,1000],)"
                                                R"("crsWkt":"PROJCS[\"WGS 84 / UTM zone 33N\"]"}])")}});
    // Each geometry has a vertex at 500,0.5, almost on the edge from 0,0 to 1000,0 in a 1000-unit
    // extent. Display mode drops it from the line and from the polygon ring; the ring is also
    // closed back to 0,0.
    const std::vector<MapLayerSource> shown = decode(package, KvxGeometry::DisplaySimplified);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(geometryText(shown[0].features[0]->geometry()),
              R"({"type":"LineString","coordinates":[[0.0,0.0],[1000.0,0.0]]})");
    EXPECT_EQ(geometryText(shown[0].features[1]->geometry()),
              R"({"type":"Polygon","coordinates":[[[0.0,0.0],[1000.0,0.0],[1000.0,1000.0],[0.0,1000.0],[0.0,0.0]]]})");
    // The MultiPoint keeps all three positions, since simplifying applies only to lines and
    // polygons.
    EXPECT_EQ(shown[0].features[2]->geometry().positionCount(), 3u);
    EXPECT_EQ(decode(package, KvxGeometry::Full)[0].features[0]->geometry().positionCount(), 3u);
}

// Builds a manifest whose first five entries the reader is expected to skip: a number, an entry
// with no dataPath, a missing member, a data file that is a JSON array, and a three-number extent.
// Only the last two entries become layers.
TEST(KvxPackageReader, FillsDefaultsAndSkipsWhatItCannotUse)
{
    const std::string layerData =
        R"({"geometryType":"polygon","features":[{"geometry":{"type":"Point","coordinates":[1,2]}},)"
        R"({"id":4.7,"geometry":{"type":"Point","coordinates":[3,4]},"attributes":{"a":1}},)"
        R"({"id":9}, 5, {"geometry":[1,2]}, {"geometry":{"type":"Point","coordinates":[5,6]},"attributes":[1]}]})";
    // In the first kept entry, non-number extent values are dropped, leaving four numbers. A
    // string "false" for visible and a non-object style fall back to their defaults. Number 7 as a
    // label field becomes the text "7".
    const std::string manifest = manifestWith(
        R"([5, {"name":"no data path"}, {"dataPath":"missing.json"}, {"dataPath":"list.json","extent":[0,0,1,1]},)"
        R"({"dataPath":"a.json","extent":[0,0,10]},)"
        R"({"dataPath":"a.json","extent":[0,"x",0,10,10],"featureCount":null,"visible":"false","style":7,)"
        R"("labels":{"enabled":"true","field":7,"haloEnabled":false}},)"
        R"({"id":12,"name":"Named","dataPath":"a.json","extent":[1,2,3,4],"featureCount":10.9,"geometryType":"line",)"
        R"("fields":["a",2,null],"crsWkt":"X","style":{"strokeColor":"#000000","strokeWidth":3,"dashed":true}}])");
    const std::vector<MapLayerSource> layers =
        decode(archive({{"a.json", layerData}, {"list.json", "[]"}, {"manifest.json", manifest}}));
    // Five of the seven manifest entries are skipped, so only two layers remain.
    ASSERT_EQ(layers.size(), 2u);

    const MapLayerSource& first = layers[0];
    // The id and name are made from the layer's position among the kept layers, since the entry
    // gives neither.
    EXPECT_EQ(first.id, "layer_1");
    EXPECT_EQ(first.name, "Layer 1");
    EXPECT_EQ(first.geometryType, "polygon");
    EXPECT_EQ(first.extent, std::vector<double>({0, 0, 10, 10}));
    // With featureCount null, the total falls back to the three features that were kept.
    EXPECT_EQ(first.totalFeatureCount, 3);
    EXPECT_TRUE(first.visible);
    EXPECT_FALSE(first.crsWkt);
    EXPECT_TRUE(first.fields.isEmpty());
    EXPECT_EQ(jsonText(first.style), jsonText(MapLayerStyle{}));
    EXPECT_FALSE(first.labels.enabled);
    // A string "true" does not enable labels, but a number as the label field is turned into text.
    EXPECT_EQ(first.labels.field, QStringLiteral("7"));
    EXPECT_FALSE(first.labels.haloEnabled);
    // Of six feature entries, three are kept: those with an object geometry that the reader
    // accepts. Entries with no geometry, a bare number, or a geometry that is an array are
    // skipped.
    ASSERT_EQ(first.features.size(), 3u);
    EXPECT_EQ(first.features[0]->id(), 1);
    // 4.7 is cut to 4. The third kept feature has no id and gets 3, its position among kept
    // features and not in the raw list, where it stood sixth.
    EXPECT_EQ(first.features[1]->id(), 4);
    EXPECT_EQ(first.features[2]->id(), 3);
    EXPECT_EQ(jsonText(first.features[1]->attributes()), R"({"a":1})");
    EXPECT_TRUE(first.features[2]->attributes().empty());

    const MapLayerSource& second = layers[1];
    // A numeric id 12 and a non-string field 2 or null are turned into text. featureCount 10.9 is
    // cut to 10, and style keys that are missing keep their defaults.
    EXPECT_EQ(second.id, "12");
    EXPECT_EQ(second.name, "Named");
    EXPECT_EQ(second.geometryType, "line");
    EXPECT_EQ(second.totalFeatureCount, 10);
    EXPECT_EQ(second.fields, QStringList({"a", "2", "null"}));
    EXPECT_EQ(second.crsWkt, QStringLiteral("X"));
    EXPECT_EQ(second.style.strokeColor, "#000000");
    EXPECT_EQ(second.style.strokeWidth, 3.0);
    EXPECT_TRUE(second.style.dashed);
    EXPECT_EQ(second.style.fillColor, "#93C5FD");

    // A layer id that would climb out of the folder is only text until it is written again.
    const QByteArray climbing = archive({{"a.json", R"({"features":[]})"},
                                         {"manifest.json", manifestWith(R"([{"id":"../../x","dataPath":"a.json",)"
                                                                        R"("extent":[0,0,1,1]}])")}});
    // The reader keeps "../../x" as given; only encoding the package again reduces it to the safe
    // member name x.
    std::vector<MapLayerSource> read = decode(climbing);
    EXPECT_EQ(read.at(0).id, "../../x");
    const auto members = membersOf(KvxPackageService().encodePackage(read, QStringLiteral("P"), kCreatedAt));
    EXPECT_EQ(members.at(0).first, "layers/x.json");

    // A manifest with no layers key, or with layers that is not an array, gives an empty list
    // rather than an error.
    EXPECT_TRUE(decode(archive({{"manifest.json", R"({"signature":"KVX"})"}})).empty());
    EXPECT_TRUE(decode(archive({{"manifest.json", manifestWith("{}")}})).empty());
}

TEST(KvxPackageReader, RefusesFilesThatAreNotReadablePackages)
{
    // oneLayer points at a.json, so withData only swaps that member's text or the manifest while
    // everything else stays valid.
    const std::string oneLayer = manifestWith(R"([{"dataPath":"a.json","extent":[0,0,1,1]}])");
    auto withData = [&](const std::string& data, const std::string& manifest) {
        return archive({{"a.json", data}, {"manifest.json", manifest}});
    };
    const QByteArray good = withData(R"({"features":[]})", oneLayer);

    // The sizes in both headers of the data member claim 2 bytes fewer than it inflates to.
    QByteArray lyingSize = good;
    // Offset 22 of a local file header and offset 24 of a central directory header are the
    // uncompressed-size fields. Only the low byte is lowered by 2, so the two headers still agree
    // with each other.
    const qsizetype localHeader = lyingSize.indexOf("PK\x03\x04");
    const qsizetype centralHeader = lyingSize.indexOf("PK\x01\x02");
    // Both headers must be changed, so the reader reaches the size mismatch of the inflated data
    // instead of a mismatch between the headers.
    lyingSize[localHeader + 22] = char(lyingSize[localHeader + 22] - 2);
    lyingSize[centralHeader + 24] = char(lyingSize[centralHeader + 24] - 2);

    // A small member whose headers claim 100 MiB: far more than 200 times the package.
    QByteArray bomb = good;
    // Sets the top two bytes of each uncompressed-size field to 0x06 and 0x40, giving 0x0640xxxx
    // bytes: just over 100 MiB whatever the low bytes were.
    for (const char* signature : {"PK\x03\x04", "PK\x01\x02"}) {
        const qsizetype at = bomb.indexOf(signature) + (signature[2] == 3 ? 22 : 24);
        bomb[at + 3] = 0x06;
        bomb[at + 2] = 0x40;
    }

    // The reader is expected to check in this order: the ZIP structure, manifest.json being
    // present, its signature, its JSON and UTF-8 text, the data files, the types of each value,
    // and the inflated sizes.
    const struct {
        QByteArray package;
        const char* message;
    } cases[] = {
        {archive({{"layers/a.json", "{}"}}), "Invalid .kvx package: manifest.json is missing."},
        {archive({{"manifest.json", manifestWith("[]", "\"KVF\"")}}),
         "The selected file is not a valid Lumecarta .kvx package."},
        {archive({{"manifest.json", "[1]"}}), "The selected file is not a valid Lumecarta .kvx package."},
        {archive({{"manifest.json", R"({"signature":["KVX"]})"}}),
         "The selected file is not a valid Lumecarta .kvx package."},
        {archive({{"manifest.json", "{\"signature\":\"KVX\""}}),
         "The .kvx package cannot be read: manifest.json is unreadable. The file is not valid JSON: the file ends early."},
        {archive({{"manifest.json", "{\"signature\":\"KV\xFF\"}"}}),
         "The .kvx package cannot be read: manifest.json is unreadable. The file is not valid UTF-8 text."},
        {withData("{\"features\":[1,]}", oneLayer),
         "The .kvx package cannot be read: a.json is unreadable. The file is not valid JSON: invalid value at byte 15."},
        {withData(R"({"features":[{"id":"4","geometry":{}}]})", oneLayer),
         "The .kvx package cannot be read: \"id\" of the features of layer 1 is not a number."},
        {withData(R"({})", manifestWith(R"([{"dataPath":"a.json","extent":[0,0,1,1],"style":{"opacity":"1"}}])")),
         "The .kvx package cannot be read: \"opacity\" of the style of layer 1 is not a number."},
        {withData(R"({})", manifestWith(R"([{"dataPath":"a.json","extent":[0,0,1,1],"labels":{"fontSize":true}}])")),
         "The .kvx package cannot be read: \"fontSize\" of the labels of layer 1 is not a number."},
        {withData(R"({})", manifestWith(R"([{"dataPath":"a.json","extent":[0,0,1,1],"featureCount":"2"}])")),
         "The .kvx package cannot be read: \"featureCount\" of the entry of layer 1 is not a number."},
        {bomb,
         "The .kvx package cannot be read: The archive member a.json inflates to more data than a package of this size "
         "can hold."},
        {lyingSize, "The .kvx package cannot be read: The archive member a.json is damaged: its size does not match."},
        {QByteArray("PK\x03\x04 not really"),
         "The selected file is not a .kvx package: The file is not a readable ZIP archive (no directory of members was found in it)."},
        {QByteArray(),
         "The selected file is not a .kvx package: The file is not a readable ZIP archive (it is empty)."},
    };
    // Every case must fail with exactly its message, and the untouched good package must still
    // decode into one layer.
    for (const auto& c : cases)
        EXPECT_EQ(decodeFailure(c.package).toStdString(), c.message);
    EXPECT_EQ(decode(good).size(), 1u);
}

// Each damaged archive is made from a valid one by editing its bytes, and each must be refused
// with its own reason in parentheses.
TEST(KvxPackageReader, SaysWhatIsWrongWithADamagedArchive)
{
    // Two members renamed alike in both their headers.
    QByteArray twice = archive({{"a.json", "{}"}, {"b.json", "{}"}, {"manifest.json", manifestWith("[]")}});
    // replace changes every copy of the name, so both the local and the central header of b.json
    // now read a.json.
    twice.replace("b.json", "a.json");
    // A directory size of 0xFFFFFFFF, which stands for a ZIP64 record that is not there.
    QByteArray hugeDirectory = archive({{"manifest.json", manifestWith("[]")}});
    // The last end-of-directory signature is the real record; its directory size field is at
    // offset 12 and its directory offset field is at offset 16.
    const qsizetype end = hugeDirectory.lastIndexOf("PK\x05\x06");
    hugeDirectory.replace(end + 12, 4, QByteArray(4, '\xFF'));
    // A directory that claims to start one byte late.
    QByteArray shifted = archive({{"manifest.json", manifestWith("[]")}});
    // Moving the directory offset one byte later points it past the PK\x01\x02 signature, so the
    // directory cannot be parsed.
    shifted[shifted.lastIndexOf("PK\x05\x06") + 16] = char(shifted[shifted.lastIndexOf("PK\x05\x06") + 16] + 1);
    // A ZIP64 end record whose directory size is the largest there is.
    const QByteArray plain = archive({{"manifest.json", manifestWith("[]")}});
    const qsizetype plainEnd = plain.lastIndexOf("PK\x05\x06");
    auto little = [](QByteArray& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    // Keeps the members and central directory, drops the plain end record, and then appends a
    // ZIP64 end record, its locator and a new end record.
    QByteArray zip64 = plain.first(plainEnd);
    // The record length 44 counts the bytes that follow the size field: two 2-byte versions, two
    // 4-byte disk numbers, then four 8-byte values.
    zip64.append("PK\x06\x06");
    little(zip64, 44, 8);                                         // size of the rest of the record
    little(zip64, 45, 2);                                         // made by
    little(zip64, 45, 2);                                         // needed
    little(zip64, 0, 8);                                          // this disk, directory disk
    little(zip64, 1, 8);                                          // members here
    little(zip64, 1, 8);                                          // members in all
    little(zip64, ~std::uint64_t(0), 8);                          // directory size
    little(zip64, std::uint64_t(plain.indexOf("PK\x01\x02")), 8); // directory offset
    // The locator gives disk 0, the offset of the ZIP64 record (where the old end record began),
    // and one disk in all.
    zip64.append("PK\x06\x07");
    little(zip64, 0, 4);
    little(zip64, std::uint64_t(plainEnd), 8);
    little(zip64, 1, 4);
    // The new end record gives two 2-byte disk numbers of 0. Its 0xFFFF counts, size and offset
    // send the reader to the ZIP64 record, and its comment length is 0.
    zip64.append("PK\x05\x06");
    little(zip64, 0, 4);
    little(zip64, 0xFFFFFFFF, 4);
    little(zip64, 0xFFFFFFFF, 4);
    little(zip64, 0xFFFFFFFF, 4);
    little(zip64, 0, 2);

    // A directory size of 2^64 - 1 cannot fit in the file, so the reader is expected to say it
    // points past the end.
    const struct {
        QByteArray package;
        const char* reason;
    } cases[] = {
        {twice, "two of its members have the same name"},
        {hugeDirectory, "its directory of members is damaged"},
        {shifted, "its directory of members is damaged"},
        {zip64, "its directory of members points past the end of the file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeFailure(c.package).toStdString(),
                  std::string("The selected file is not a .kvx package: The file is not a readable ZIP archive (") +
                      c.reason + ").");
    }
}

// Byte-order marks inside strings and negative zero in numbers must come back exactly as written,
// not stripped or turned into plain zero.
TEST(KvxPackageReader, KeepsTextsAndNegativeZeroAsStored)
{
    const std::string manifest = manifestWith(R"([{"id":"r","name":"\ufeffRoads","dataPath":"a.json",)"
                                              R"("extent":[-0,0,1,1],"fields":["\ufeffname"]}])");
    const std::string data = R"({"features":[{"id":1,"geometry":{"type":"Point","coordinates":[-0,0]},)"
                             R"("attributes":{"\ufeffname":"\ufeffx","n":-0}}]})";
    const std::vector<MapLayerSource> layers = decode(archive({{"a.json", data}, {"manifest.json", manifest}}));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].name, QStringLiteral("\ufeffRoads"));
    EXPECT_EQ(layers[0].fields, QStringList{QStringLiteral("\ufeffname")});
    // signbit is true only for the -0 stored as the first extent value, which shows the sign was
    // kept.
    EXPECT_TRUE(std::signbit(layers[0].extent[0]));
    ASSERT_EQ(layers[0].features.size(), 1u);
    JsonWriter out;
    layers[0].features[0]->toJson(out);
    EXPECT_EQ(out.text(), "{\"id\":1,\"geometry\":{\"type\":\"Point\",\"coordinates\":[-0.0,0.0]},"
                          "\"attributes\":{\"\ufeffname\":\"\ufeffx\",\"n\":-0.0}}");

    // A lone half of a surrogate pair makes the data file unreadable, high or low alike.
    for (const char* half : {R"(\ud83d)", R"(\ude00)"}) {
        // Both unpaired halves fail at the same byte, 81, because they are the same length and sit
        // at the same place in the text.
        const std::string broken = R"({"features":[{"geometry":{"type":"Point","coordinates":[0,0]},)"
                                   R"("attributes":{"a":")" +
                                   std::string(half) + R"("}}]})";
        EXPECT_EQ(decodeFailure(archive({{"a.json", broken}, {"manifest.json", manifest}})).toStdString(),
                  "The .kvx package cannot be read: a.json is unreadable. The file is not valid JSON: the surrogate "
                  "pair in string is invalid at byte 81.")
            << half;
    }
}

namespace {

// One point feature with a text attribute.
std::string pointFeature(std::size_t id, const std::string& text = "a")
{
    // x cycles through 0 to 976 by id, so the features differ in geometry, and the text is placed
    // raw in the JSON without escaping.
    return R"({"id":)" + std::to_string(id) + R"(,"geometry":{"type":"Point","coordinates":[)" +
           std::to_string(id % 977) + ",2.5]}," + R"("attributes":{"t":")" + text + R"("}})";
}

// A data file of `count` point features, `space` bytes of white space standing before the
// object's first key, between the first two features or after the list.
enum class SpaceAt { Nowhere, BeforeKey, BetweenFeatures, AfterList };
// For example, count 2 with BetweenFeatures and space 3 gives {"features":[F1,   F2]}, where F1
// and F2 are pointFeature(1) and pointFeature(2).
std::string pointsData(std::size_t count, SpaceAt at = SpaceAt::Nowhere, std::size_t space = 0)
{
    const std::string blank(space, ' ');
    std::string data = "{" + (at == SpaceAt::BeforeKey ? blank : "") + R"("features":[)";
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1)
            data += i == 2 && at == SpaceAt::BetweenFeatures ? "," + blank : ",";
        data += pointFeature(i);
    }
    return data + "]" + (at == SpaceAt::AfterList ? blank : "") + "}";
}

// Wraps a data text in a one-layer package; `name` is placed raw into the manifest, so a long name
// makes a long manifest.
QByteArray pointsPackage(const std::string& data, const std::string& name = "P")
{
    return archive({{"a.json", data},
                    {"manifest.json", manifestWith(R"([{"name":")" + name + R"(","dataPath":"a.json",)"
                                                   R"("extent":[0,0,1,1]}])")}});
}

// Flattens the layers into each layer's name followed by its features' JSON text, so that two
// decodes can be compared as plain lists.
std::vector<std::string> featureTexts(const std::vector<MapLayerSource>& layers)
{
    std::vector<std::string> texts;
    for (const MapLayerSource& layer : layers) {
        texts.push_back(layer.name.toStdString());
        for (const MapFeaturePointer& feature : layer.features) {
            JsonWriter out;
            feature->toJson(out);
            texts.emplace_back(out.text());
        }
    }
    return texts;
}

} // namespace

// decodePackage takes a memory budget; the refused shapes must each exceed it, and the opened
// shapes must decode to the same result as an unbudgeted decode.
TEST(KvxPackageReader, RefusesAPackageThatNeedsMoreMemoryThanItsBudget)
{
    // The budget is 8 MiB. kLong is 20 MiB, about 21 MB in decimal units, which is the figure the
    // messages state.
    constexpr std::uint64_t kBudget = std::uint64_t(8) << 20;
    const std::size_t kLong = std::size_t(20) << 20;
    // Passes the process thread pool and kBudget after empty default options, so only the budget
    // differs from decode.
    const auto decodeWithin = [&](const QByteArray& package) {
        return KvxPackageService::decodePackage(package, QStringLiteral("/maps/p.kvx"), KvxGeometry::Full, {},
                                                platform::ThreadPool::processPool(), kBudget);
    };
    // The message names only the file name of the fixed package path, inside typographic quotes.
    const std::string tooLarge = "The package \u201Cp.kvx\u201D is too large to open: ";
    const struct {
        const char* shape;
        QByteArray package;
        std::string message; // the start of the refusal
    } refused[] = {
        {"a longer text than the data", pointsPackage("{\"features\":[" + pointFeature(1, std::string(kLong, 'x')) + "]}"),
         tooLarge + "its layer data needs 21 MB of memory."},
        {"one long text", pointsPackage("{\"features\":[" + pointFeature(1, std::string(6 << 20, 'x')) + "]}"),
         tooLarge + "its layer data needs more than "},
        {"many features", pointsPackage(pointsData(60'000)), tooLarge + "its layer data needs more than "},
        {"a long manifest text", pointsPackage(pointsData(1), std::string(kLong, 'n')),
         tooLarge + "its manifest needs 241 MB of memory."},
        {"white space between features", pointsPackage(pointsData(2, SpaceAt::BetweenFeatures, kLong)),
         tooLarge + "its layer data needs 21 MB of memory."},
        {"white space after the list", pointsPackage(pointsData(2, SpaceAt::AfterList, kLong)),
         tooLarge + "its layer data needs 21 MB of memory."},
    };
    // Only KvxFormatError is caught, so a refusal of any other type would fail the test instead of
    // being reported as a message.
    for (const auto& c : refused) {
        std::string message = "no failure";
        try {
            decodeWithin(c.package);
        } catch (const KvxFormatError& error) {
            message = error.message().toStdString();
        }
        // Only the start of each message is compared; where it ends at "more than ", the amount
        // stated is left unchecked.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.shape;
    }

    // Under the budget a package opens as it does without one; white space costs no more
    // than its bytes wherever it stands.
    const std::size_t kSpace = std::size_t(6) << 20;
    // At 6 MiB, the white space, the long text and the 10,000 features all stay under the 8 MiB
    // budget wherever they stand.
    const struct {
        const char* shape;
        QByteArray package;
    } opened[] = {
        {"a long text", pointsPackage("{\"features\":[" + pointFeature(1, std::string(1 << 20, 'x')) + "]}")},
        {"some features", pointsPackage(pointsData(10'000))},
        {"white space before the key", pointsPackage(pointsData(3, SpaceAt::BeforeKey, kSpace))},
        {"white space between features", pointsPackage(pointsData(3, SpaceAt::BetweenFeatures, kSpace))},
        {"white space after the list", pointsPackage(pointsData(3, SpaceAt::AfterList, kSpace))},
    };
    // NO_THROW wraps the assignment, so layers stays empty if decoding throws, and the comparison
    // below then fails as well.
    for (const auto& c : opened) {
        std::vector<MapLayerSource> layers;
        EXPECT_NO_THROW(layers = decodeWithin(c.package)) << c.shape;
        // The budgeted and unbudgeted decodes must give the same names and the same feature texts,
        // in the same order.
        EXPECT_EQ(featureTexts(layers), featureTexts(decode(c.package))) << c.shape;
    }
}
