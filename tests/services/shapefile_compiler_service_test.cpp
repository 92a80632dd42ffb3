/*
 * Checks ShapefileCompilerService end to end. From a selected .shp path it finds the .shx and .dbf
 * beside it, plus any .prj and .cpg, then reads shapes and rows, joins them into a MapLayerSource
 * and reports failures as UserError messages. Most tests call compileInWorker directly, while
 * compile returns a QFuture that carries either the layer or a ShapefileCompilerException.
 * Features are compared as the JSON text the package writer produces, so geometry, ids and
 * attributes are checked together.
 */
#include "services/shapefile_compiler_service.h"

#include "core/atomic_file.h"
#include "models/map_layer_id.h"
#include "services/kvx_package_service.h"
#include "support/shapefile_bytes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace formloom;
using namespace formloom::test;

namespace {

QString setPath(const QString& name)
{
    return fixturePath(QStringLiteral("shapefile/") + name);
}

MapLayerSource compile(const QString& path)
{
    return ShapefileCompilerService().compileInWorker(path);
}

// Returns the UserError message, or "no failure" so that a successful compile never matches an
// expected message.
QString failureOf(const QString& path)
{
    try {
        compile(path);
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

// The features as the package writer writes them, joined by line breaks.
std::string featuresText(const MapLayerSource& layer)
{
    std::string text;
    // One JSON object per feature, each ending in a line break, in the layer's order.
    for (const MapFeaturePointer& feature : layer.features) {
        JsonWriter out;
        feature->toJson(out);
        text += out.text() + "\n";
    }
    return text;
}

// Copies the named files of a fixture set into `dir` under new names.
void copySet(const QString& fixture, const QDir& dir, const QStringList& extensions, const QString& base,
             const QStringList& newExtensions)
{
    // extensions and newExtensions are read by the same index, so the two lists must be the same
    // length. A failed ASSERT here returns only from this helper.
    for (qsizetype i = 0; i < extensions.size(); ++i) {
        ASSERT_TRUE(QFile::copy(setPath(fixture + QLatin1Char('.') + extensions[i]),
                                dir.filePath(base + QLatin1Char('.') + newExtensions[i])));
    }
}

} // namespace

// The sets were written by pyshp and shapelib (tests/fixtures/shapefile/generate.sh); the
// expected values are what those files hold.
TEST(ShapefileCompiler, CompilesIndependentlyWrittenSetsFeatureByFeature)
{
    const struct {
        const char* set;
        const char* geometryType;
        const char* fields;
        std::vector<double> extent;
        const char* features;
    } cases[] = {
        {"points_pyshp",
         "point",
         "NAME,COUNT,RATIO,HEIGHT,ACTIVE,SURVEYED",
         {-3.25, 2.5, 11, 21},
         R"({"id":1,"geometry":{"type":"Point","coordinates":[1.5,2.5]},"attributes":{"NAME":"Alpha","COUNT":42,)"
         R"("RATIO":42.5,"HEIGHT":10.25,"ACTIVE":true,"SURVEYED":"2024-03-15"}})"
         "\n"
         R"({"id":2,"geometry":{"type":"Point","coordinates":[-3.25,4.0]},"attributes":{"NAME":null,"COUNT":null,)"
         R"("RATIO":null,"HEIGHT":null,"ACTIVE":null,"SURVEYED":"0000-00-00"}})"
         "\n"
         R"({"id":4,"geometry":{"type":"Point","coordinates":[10.0,20.0]},"attributes":{}})"
         "\n"
         R"({"id":5,"geometry":{"type":"Point","coordinates":[11.0,21.0]},"attributes":{"NAME":"Epsilon","COUNT":null,)"
         R"("RATIO":1500.0,"HEIGHT":null,"ACTIVE":true,"SURVEYED":"2024-01-03"}})"
         "\n"},
        {"lines_pyshp",
         "line",
         "NAME",
         {0, 0, 11, 12},
         R"({"id":1,"geometry":{"type":"LineString","coordinates":[[0.0,0.0],[1.0,1.0],[2.0,0.0]]},"attributes":{"NAME":"one"}})"
         "\n"
         R"({"id":2,"geometry":{"type":"MultiLineString","coordinates":[[[0.0,0.0],[0.0,1.0]],[[5.0,5.0],[6.0,6.0],[7.0,5.0]]]},)"
         R"("attributes":{"NAME":"two"}})"
         "\n"
         R"({"id":4,"geometry":{"type":"LineString","coordinates":[[10.0,10.0],[11.0,12.0]]},"attributes":{"NAME":"four"}})"
         "\n"},
        {"polygons_pyshp",
         "polygon",
         "NAME",
         {0, 0, 35, 10},
         R"({"id":1,"geometry":{"type":"Polygon","coordinates":[[[0.0,0.0],[0.0,10.0],[10.0,10.0],[10.0,0.0],[0.0,0.0]],)"
         R"([[2.0,2.0],[8.0,2.0],[8.0,8.0],[2.0,8.0],[2.0,2.0]]]},"attributes":{"NAME":"holed"}})"
         "\n"
         R"({"id":2,"geometry":{"type":"Polygon","coordinates":[[[20.0,0.0],[20.0,5.0],[25.0,5.0],[25.0,0.0],[20.0,0.0]],)"
         R"([[30.0,0.0],[30.0,5.0],[35.0,5.0],[35.0,0.0],[30.0,0.0]]]},"attributes":{"NAME":"pair"}})"
         "\n"},
        {"multipoints_pyshp",
         "multipoint",
         "NAME",
         {1, 2, 5, 6},
         R"({"id":1,"geometry":{"type":"MultiPoint","coordinates":[[1.0,2.0],[3.0,4.0],[5.0,6.0]]},"attributes":{"NAME":"three"}})"
         "\n"},
        {"linez_pyshp",
         "line",
         "NAME",
         {0, 0, 9, 9},
         R"({"id":1,"geometry":{"type":"MultiLineString","coordinates":[[[0.0,0.0],[3.0,4.0]],[[9.0,9.0],[8.0,8.0]]]},)"
         R"("attributes":{"NAME":"zed"}})"
         "\n"},
        {"pointm_pyshp",
         "point",
         "NAME",
         {7.5, -7.5, 7.5, -7.5},
         R"({"id":1,"geometry":{"type":"Point","coordinates":[7.5,-7.5]},"attributes":{"NAME":"em"}})"
         "\n"},
        {"shapelib_arcs",
         "line",
         "NAME,LENGTH",
         {0, 0, 10, 10},
         R"({"id":1,"geometry":{"type":"LineString","coordinates":[[0.0,0.0],[10.0,0.0],[10.0,10.0]]},)"
         R"("attributes":{"NAME":"Main Street","LENGTH":20.5}})"
         "\n"
         R"({"id":2,"geometry":{"type":"MultiLineString","coordinates":[[[0.0,0.0],[1.0,1.0]],[[2.0,2.0],[3.0,3.0],[4.0,2.0]]]},)"
         R"("attributes":{"NAME":"Split Road","LENGTH":4.25}})"
         "\n"},
        {"shapelib_polygons",
         "polygon",
         "ID",
         {0, 0, 100, 100},
         R"({"id":1,"geometry":{"type":"Polygon","coordinates":[[[0.0,0.0],[0.0,100.0],[100.0,100.0],[100.0,0.0],[0.0,0.0]],)"
         R"([[10.0,10.0],[90.0,10.0],[90.0,90.0],[10.0,90.0],[10.0,10.0]]]},"attributes":{"ID":17}})"
         "\n"},
    };
    // Feature ids follow record numbers, so the gap at 3 in points_pyshp marks a record that gave
    // no feature, while feature 4 there has no attributes at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const QString path = setPath(QString::fromLatin1(c.set) + QStringLiteral(".shp"));
        const MapLayerSource layer = compile(path);
        // Both the layer id and the layer name come from the file name, which here is already a
        // valid id.
        EXPECT_EQ(layer.id, QString::fromLatin1(c.set));
        EXPECT_EQ(layer.name, QString::fromLatin1(c.set));
        EXPECT_EQ(layer.sourcePath, path);
        EXPECT_EQ(layer.geometryType, QString::fromLatin1(c.geometryType));
        EXPECT_EQ(layer.fields.join(QLatin1Char(',')), QString::fromLatin1(c.fields));
        EXPECT_EQ(layer.extent, c.extent);
        EXPECT_EQ(featuresText(layer), c.features);
        // totalFeatureCount is left unset by the compiler.
        EXPECT_FALSE(layer.totalFeatureCount);
        EXPECT_TRUE(layer.visible);
        EXPECT_EQ(layer.style.strokeColor, "#2563EB");
    }
    // crsWkt holds the .prj text as written.
    EXPECT_EQ(
        compile(setPath("points_pyshp.shp")).crsWkt,
        QStringLiteral("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                       "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]"));
    // A set without a .prj gives no coordinate system text.
    EXPECT_FALSE(compile(setPath("lines_pyshp.shp")).crsWkt);
}

TEST(ShapefileCompiler, NamesTheLayerAfterTheFileAndDecodesTextByCodePageFile)
{
    const MapLayerSource utf8 = compile(setPath(QStringLiteral("Río Grande (2019).shp")));
    EXPECT_EQ(utf8.name, QStringLiteral("Río Grande (2019)"));
    // The accented letter becomes a separator, and the space together with "(" collapses to one,
    // giving r_o_grande_2019.
    EXPECT_EQ(utf8.id, QStringLiteral("r_o_grande_2019"));
    EXPECT_EQ(*utf8.features.at(0)->attributes().find(u"NAME"), MapAttributeValue(QStringLiteral("Río Negro")));
    const MapLayerSource latin1 = compile(setPath(QStringLiteral("latin1_pyshp.shp")));
    // The Latin-1 set decodes to the same text as the UTF-8 set.
    EXPECT_EQ(*latin1.features.at(0)->attributes().find(u"NAME"), MapAttributeValue(QStringLiteral("Río Negro")));

    const struct {
        const char* name;
        const char* id;
    } ids[] = {{"Roads", "roads"}, {"___", "layer"},   {"", "layer"},    {"A--b  C", "a_b_c"},
               {"_x_", "x"},       {"Ülkü 2", "lk_2"}, {"../../x", "x"}, {"ROADS_2024", "roads_2024"}};
    // After lowercasing, each run of characters outside a–z and 0–9 becomes one underscore, and
    // underscores are trimmed from the ends. So A--b  C becomes a_b_c and Ülkü 2 becomes lk_2. A
    // name left with nothing, such as ___ or an empty name, becomes layer.
    for (const auto& c : ids)
        EXPECT_EQ(safeLayerId(QString::fromUtf8(c.name)), QString::fromLatin1(c.id)) << c.name;
}

TEST(ShapefileCompiler, FindsCompanionsByEitherSpellingOrByAnyCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    const QStringList shpShxDbf = {"shp", "shx", "dbf"};

    copySet("lines_pyshp", folder, shpShxDbf, "upper", {"SHP", "SHX", "DBF"});
    EXPECT_EQ(compile(folder.filePath("upper.SHP")).features.size(), 3u);

    copySet("lines_pyshp", folder, shpShxDbf, "mixed", {"shp", "Shx", "dBf"});
    EXPECT_EQ(compile(folder.filePath("mixed.shp")).features.size(), 3u);
    // The path returned keeps the spelling on disk, dBf, not the spelling asked for.
    EXPECT_EQ(ShapefileCompilerService::findCaseInsensitive(folder.filePath("mixed"), u"dbf"),
              folder.filePath("mixed.dBf"));
    // A missing extension gives nullopt, not a failure.
    EXPECT_EQ(ShapefileCompilerService::findCaseInsensitive(folder.filePath("mixed"), u"prj"), std::nullopt);

    copySet("lines_pyshp", folder, {"shp", "shx"}, "nodbf", {"shp", "shx"});
    // All missing companions are named in one message, .shx before .dbf.
    EXPECT_EQ(failureOf(folder.filePath("nodbf.shp")),
              "Incomplete Shapefile. Missing .dbf beside the selected .shp file.");
    copySet("lines_pyshp", folder, {"shp", "dbf"}, "noshx", {"shp", "dbf"});
    EXPECT_EQ(failureOf(folder.filePath("noshx.shp")),
              "Incomplete Shapefile. Missing .shx beside the selected .shp file.");
    copySet("lines_pyshp", folder, {"shp"}, "alone", {"shp"});
    EXPECT_EQ(failureOf(folder.filePath("alone.shp")),
              "Incomplete Shapefile. Missing .shx and .dbf beside the selected .shp file.");
    EXPECT_EQ(failureOf(folder.filePath("absent.shp")), "The selected .shp file does not exist.");
    // A folder path counts as a missing .shp file.
    EXPECT_EQ(failureOf(dir.path()), "The selected .shp file does not exist.");
}

TEST(ShapefileCompiler, JoinsRecordsWithRowsAndReadsTheCoordinateSystemText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The .shx written here is a bare 100-byte header with no entries, so records are found by
    // walking, and a .prj is written only when one is given.
    auto writeSet = [&](const QString& base, const QByteArray& shp, const DbfBytes& dbf, const QByteArray* prj) {
        EXPECT_TRUE(writeFile(dir.filePath(base + ".shp"), shp));
        EXPECT_TRUE(writeFile(dir.filePath(base + ".shx"), QByteArray(100, '\0')));
        EXPECT_TRUE(writeFile(dir.filePath(base + ".dbf"), dbf.bytes()));
        if (prj != nullptr) {
            EXPECT_TRUE(writeFile(dir.filePath(base + ".prj"), *prj));
        }
        return dir.filePath(base + ".shp");
    };
    DbfBytes twoRows;
    twoRows.field("N", 'N', 3).record({"1"}).record({"2"});
    const QByteArray threePoints =
        ShpBytes(1).record(pointContent(1, 1)).record(pointContent(2, 2)).record(pointContent(3, 3)).bytes();

    const QByteArray blank = " \r\n\t ";
    // There are three shapes but only two rows, and only records with a row become features, so
    // the third point is dropped. A .prj holding only whitespace gives no coordinate system text.
    const MapLayerSource fewerRows = compile(writeSet("fewer", threePoints, twoRows, &blank));
    ASSERT_EQ(fewerRows.features.size(), 2u);
    EXPECT_EQ(fewerRows.features[1]->id(), 2);
    EXPECT_FALSE(fewerRows.crsWkt);

    DbfBytes fourRows = twoRows;
    fourRows.record({"3"}).record({"4"});
    // Four rows for three shapes give three features, and the extra rows are ignored.
    EXPECT_EQ(compile(writeSet("fewer_records", threePoints, fourRows, nullptr)).features.size(), 3u);
    EXPECT_TRUE(compile(writeSet("header_only", ShpBytes(5).bytes(), fourRows, nullptr)).features.empty());

    const QByteArray badUtf8 = "PROJCS[\"Bogot\xE1\"]";
    // The .prj must decode as UTF-8, and a lone Latin-1 accented byte fails that check.
    EXPECT_EQ(failureOf(writeSet("bad_prj", threePoints, twoRows, &badUtf8)), "The .prj file is not valid UTF-8 text.");
    // A file that ends inside a character is not valid UTF-8 either.
    const QByteArray cutUtf8 = "GEOGCS[\"WGS 84 Caf\xC3";
    EXPECT_EQ(failureOf(writeSet("cut_prj", threePoints, twoRows, &cutUtf8)), "The .prj file is not valid UTF-8 text.");
    // A coordinate no package can hold names its record and file; one of a record without a
    // row is never kept, so it stops nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Record 2 has a row, so its NaN x fails the compile, and the message names both the file and
    // the record.
    EXPECT_EQ(failureOf(writeSet("nan", ShpBytes(1).record(pointContent(1, 1)).record(pointContent(nan, 2)).bytes(),
                                 twoRows, nullptr)),
              "The shapefile \u201Cnan.shp\u201D cannot be converted: record 2 holds a coordinate that is not a finite "
              "number.");
    EXPECT_EQ(failureOf(writeSet("inf", ShpBytes(1).record(pointContent(1, -inf)).bytes(), twoRows, nullptr)),
              "The shapefile \u201Cinf.shp\u201D cannot be converted: record 1 holds a coordinate that is not a finite "
              "number.");
    // The infinite x is in record 3, which has no row and is dropped, so the compile succeeds with
    // two features.
    EXPECT_EQ(compile(writeSet("inf_unpaired",
                               ShpBytes(1)
                                   .record(pointContent(1, 1))
                                   .record(pointContent(2, 2))
                                   .record(pointContent(inf, 3))
                                   .bytes(),
                               twoRows, nullptr))
                  .features.size(),
              2u);
    // Header checks come before the table is read.
    EXPECT_EQ(failureOf(writeSet("short", QByteArray(60, '\0'), DbfBytes(), nullptr)),
              "The .shp file header is invalid or incomplete.");
    // The valid shape header is read first, and only then is the table's zero record length
    // refused.
    EXPECT_EQ(failureOf(writeSet("bad_table", threePoints, DbfBytes().declaredRecordLength(0), nullptr)),
              "The DBF attribute table is invalid.");
}

TEST(ShapefileCompiler, CutsUtf8DatesBetweenCharactersSoThePackageReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DbfBytes dbf;
    // The first value is 7 code points and stays as written, while the second is 8 and is cut into
    // year, month and day.
    dbf.field("SEEN", 'D', 16).record({"202😀315"}).record({"2024😀😀15"});
    const ShpBytes shp = ShpBytes(1).record(pointContent(1, 1)).record(pointContent(2, 2));
    ASSERT_TRUE(writeFile(dir.filePath("seen.shp"), shp.bytes()));
    ASSERT_TRUE(writeFile(dir.filePath("seen.shx"), QByteArray(100, '\0')));
    ASSERT_TRUE(writeFile(dir.filePath("seen.dbf"), dbf.bytes()));
    // The code page file makes the table read as UTF-8.
    ASSERT_TRUE(writeFile(dir.filePath("seen.cpg"), "UTF-8"));
    const MapLayerSource layer = compile(dir.filePath("seen.shp"));
    // Encoding a package and decoding it again shows that the dashed date text survives the round
    // trip.
    const std::vector<MapLayerSource> read =
        KvxPackageService::decodePackage(KvxPackageService().encodePackage({layer}, QStringLiteral("seen"), DateTime()),
                                         QStringLiteral("seen.kvx"), KvxGeometry::Full);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].features.size(), 2u);
    EXPECT_EQ(*read[0].features[0]->attributes().find(u"SEEN"), MapAttributeValue(QStringLiteral("202😀315")));
    EXPECT_EQ(*read[0].features[1]->attributes().find(u"SEEN"), MapAttributeValue(QStringLiteral("2024-😀😀-15")));
}

TEST(ShapefileCompiler, CompilesOnABackgroundWorkerAndCarriesItsFailure)
{
    QFuture<MapLayerSource> compiled = ShapefileCompilerService().compile(setPath("lines_pyshp.shp"));
    // takeResult waits for the worker before returning the layer.
    const MapLayerSource layer = compiled.takeResult();
    EXPECT_EQ(layer.features.size(), 3u);

    QFuture<MapLayerSource> failed = ShapefileCompilerService().compile(setPath("missing.shp"));
    try {
        // waitForFinished rethrows the exception the future carries, as a
        // ShapefileCompilerException.
        failed.waitForFinished();
        FAIL() << "the failure was not carried";
    } catch (const ShapefileCompilerException& error) {
        EXPECT_EQ(error.message(), "The selected .shp file does not exist.");
    }
}

TEST(ShapefileCompiler, GivesTheSameLayerWhateverTheIndexHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ShpBytes shp(3);
    DbfBytes dbf;
    dbf.field("N", 'N', 6);
    // Every tenth record, the one with i % 10 == 4, is null, which leaves 2700 features out of
    // 3000.
    for (int i = 0; i < 3000; ++i) {
        Part line;
        for (int v = 0; v < 2 + i % 7; ++v)
            line.emplace_back(i + v, i - v);
        shp.record(i % 10 == 4 ? nullContent() : partsContent(3, {line}));
        dbf.record({std::to_string(i)});
    }
    const QByteArray index = shp.indexBytes();
    QByteArray outOfOrder = index;
    // Swaps index entries 10 and 11.
    outOfOrder.replace(100 + 8 * 10, 8, index.mid(100 + 8 * 11, 8));
    outOfOrder.replace(100 + 8 * 11, 8, index.mid(100 + 8 * 10, 8));
    QByteArray wrongLength = index;
    // Adds 2 to the last byte of the big-endian length word of entry 2000.
    wrongLength[100 + 8 * 2000 + 7] = char(wrongLength[100 + 8 * 2000 + 7] + 2);
    auto compileWith = [&](const QString& base, const QByteArray& shx) {
        EXPECT_TRUE(writeFile(dir.filePath(base + ".shp"), shp.bytes()));
        EXPECT_TRUE(writeFile(dir.filePath(base + ".shx"), shx));
        EXPECT_TRUE(writeFile(dir.filePath(base + ".dbf"), dbf.bytes()));
        return featuresText(compile(dir.filePath(base + ".shp")));
    };
    const std::string expected = compileWith(QStringLiteral("agreeing"), index);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2700);
    EXPECT_EQ(compileWith(QStringLiteral("empty"), QByteArray()), expected);
    // The index is cut three bytes into entry 1500.
    EXPECT_EQ(compileWith(QStringLiteral("truncated"), index.left(100 + 8 * 1500 + 3)), expected);
    EXPECT_EQ(compileWith(QStringLiteral("out_of_order"), outOfOrder), expected);
    EXPECT_EQ(compileWith(QStringLiteral("wrong_length"), wrongLength), expected);
    // Pads the index with all-zero entries to three times its size.
    EXPECT_EQ(compileWith(QStringLiteral("too_large"), index + QByteArray(int(index.size()) * 2, '\0')), expected);
}

TEST(ShapefileCompiler, NamesADamagedShapeBeforeADamagedTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray borrowing = partsContent(3, {{{0, 0}, {1, 1}}});
    borrowing[40] = 3;
    ShpBytes shp(3);
    for (int i = 0; i < 5; ++i)
        shp.record(i == 3 ? borrowing : partsContent(3, {{{0, 0}, {1, 1}}}));
    DbfBytes rows;
    rows.field("N", 'N', 3).record({"1"}).record({"2"});
    auto failureWith = [&](const QString& base, const QByteArray& dbf) {
        EXPECT_TRUE(writeFile(dir.filePath(base + ".shp"), shp.bytes()));
        EXPECT_TRUE(writeFile(dir.filePath(base + ".shx"), shp.indexBytes()));
        EXPECT_TRUE(writeFile(dir.filePath(base + ".dbf"), dbf));
        return failureOf(dir.filePath(base + ".shp"));
    };
    const QString damagedShape =
        QStringLiteral("The .shp file is damaged: record 4 holds fewer parts or points than it states.");
    // Record 4 has no row, and is read all the same.
    EXPECT_EQ(failureWith(QStringLiteral("rows"), rows.bytes()), damagedShape);
    // A table of zero record length, or ten bytes too short for a header, also fails, but the
    // damaged shape is reported first.
    EXPECT_EQ(failureWith(QStringLiteral("bad_table"), DbfBytes().declaredRecordLength(0).bytes()), damagedShape);
    EXPECT_EQ(failureWith(QStringLiteral("short_table"), QByteArray(10, '\0')), damagedShape);
}
