#include "services/shapefile_compiler_service.h"

#include "core/atomic_file.h"
#include "core/background_worker.h"
#include "core/file_bytes.h"
#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "core/text_util.h"
#include "models/map_feature_arena.h"
#include "models/map_layer_id.h"
#include "services/shapefile/dbf_field_decoder.h"
#include "services/shapefile/dbf_table.h"
#include "services/shapefile/shp_reader.h"
#include "services/shapefile/shp_records.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>

namespace formloom {

namespace {

// Records read between two looks at the cancel request.
constexpr std::size_t kRecordsPerCheckpoint = 1024;
// Runs of records of at least this many bytes of the .shp make their geometries in a pool.
constexpr std::size_t kPooledRunBytes = std::size_t(4) << 20;

// `text` without its last four characters (an extension such as ".shp").
QString withoutExtension(const QString& text)
{
    return text.left(std::max<qsizetype>(0, text.size() - 4));
}

std::optional<QString> readCoordinateSystemText(const QString& prjPath)
{
    const QByteArray bytes = readWholeFile(prjPath);
    // Stateless: a file that ends inside a character is refused, not cut before it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ShapefileDataError(QStringLiteral("The .prj file is not valid UTF-8 text."));
    QString trimmed = trimWhiteSpace(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

DbfTextEncoding tableEncoding(const QString& basePath)
{
    const std::optional<QString> cpg = ShapefileCompilerService::findCaseInsensitive(basePath, u"cpg");
    return cpg ? dbfEncodingFromCpg(readWholeFile(*cpg)) : DbfTextEncoding::Latin1;
}

// The ".shx" index, which only speeds up finding the records: one that cannot be read, or
// is larger than any index that agrees with the ".shp", is left aside.
FileBytes readIndex(const QString& path, std::size_t shpSize)
{
    if (std::uint64_t(QFileInfo(path).size()) > ShpRecords::largestAgreeingIndex(shpSize))
        return {};
    try {
        return FileBytes::read(path);
    } catch (const FileReadError&) {
        return {};
    }
}

// The bytes of the contents of records [begin, end).
std::size_t runBytes(const ShpRecords& records, std::size_t begin, std::size_t end)
{
    std::size_t bytes = 0;
    for (std::size_t i = begin; i < end; ++i)
        bytes += records.content(i).size();
    return bytes;
}

bool allFinite(std::span<const double> values)
{
    // Summed without a branch per number: any NaN or infinity makes the total non-finite.
    double total = 0.0;
    for (const double v : values)
        total += v * 0.0;
    return total == 0.0;
}

// Reads every shape and keeps none: throws the failure of the first damaged record, if any.
void checkShapes(const ShpRecords& records, const ProgressRange& progress)
{
    const std::vector<std::size_t> runStarts = records.runStarts();
    parallelFor(runStarts.size() - 1, [&](std::size_t run) {
        progress.checkpoint(run, runStarts.size() - 1);
        for (std::size_t i = runStarts[run]; i < runStarts[run + 1]; ++i)
            readShapeGeometry(records.content(i), i + 1);
    });
}

// The features of records and rows i below the smaller of their counts, each record that
// has a geometry making one with id i + 1 and row i. Every record is read, so a damaged one
// fails the whole compilation (the first is named) even where no row matches it. Runs of
// about equal bytes of the .shp are read side by side, each decoding its own rows straight
// into its features.
MapFeatureList makeFeatures(const ShpRecords& records, const DbfTable& table, const QString& fileName,
                            const ProgressRange& progress)
{
    const std::size_t recordCount = records.size();
    const std::size_t paired = std::min(recordCount, table.rowCount());
    std::vector<MapFeaturePointer> features;
    features.reserve(paired);
    adviseHugePages(features.data(), paired * sizeof(MapFeaturePointer));
    features.resize(paired);

    // Each run puts its features at the slots of its own records, from its first one on;
    // the gaps that records without geometry leave are closed afterwards.
    const std::vector<std::size_t> runStarts = records.runStarts();
    const std::size_t runs = runStarts.size() - 1;
    std::vector<std::size_t> made(runs, 0);
    std::atomic<std::size_t> recordsRead{0};
    parallelFor(runs, [&](std::size_t run) {
        DbfFieldDecoder decoder(table.encoding());
        const std::size_t begin = runStarts[run];
        const std::size_t end = runStarts[run + 1];
        // The run's features and their values are made together in one arena.
        const std::shared_ptr<MapFeatureArena> arena =
            MapFeatureArena::create(begin < paired ? std::min(end, paired) - begin : 0);
        std::vector<MapAttributeValue> scratch;
        // The geometries of a large run lie together; a small one's take no block of their own.
        std::optional<MapGeometry::Pool> pool;
        if (runBytes(records, begin, end) >= kPooledRunBytes)
            pool.emplace();
        std::size_t slot = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if ((i - begin) % kRecordsPerCheckpoint == 0)
                progress.checkpoint(recordsRead.fetch_add(std::min(kRecordsPerCheckpoint, end - i)), recordCount);
            std::optional<MapGeometry> geometry = readShapeGeometry(records.content(i), i + 1, pool ? &*pool : nullptr);
            if (geometry && i < paired) {
                // A package holds finite numbers only: say here which record cannot be converted.
                if (!allFinite(geometry->coordinates()))
                    throw ShapefileDataError(QStringLiteral("The shapefile \u201C%1\u201D cannot be converted: record %2 "
                                                            "holds a coordinate that is not a finite number.")
                                                 .arg(fileName)
                                                 .arg(i + 1));
                const std::size_t inArena = slot - begin;
                arena->emplace(inArena, std::int64_t(i) + 1, std::move(*geometry),
                               table.row(i, decoder, *arena, scratch));
                features[slot++] = arena->feature(inArena);
            }
        }
        made[run] = slot - begin;
    });
    std::size_t kept = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        const auto from = features.begin() + static_cast<std::ptrdiff_t>(runStarts[run]);
        if (kept != runStarts[run])
            std::move(from, from + static_cast<std::ptrdiff_t>(made[run]),
                      features.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += made[run];
    }
    features.resize(kept);
    return MapFeatureList(std::move(features));
}

} // namespace

QFuture<MapLayerSource> ShapefileCompilerService::compile(QString shpPath, std::shared_ptr<Feedback> feedback,
                                                          platform::Executor& executor) const
{
    return runOnWorker(
        [path = std::move(shpPath), feedback = std::move(feedback)] {
            return ShapefileCompilerService().compileInWorker(path, feedback.get());
        },
        {}, executor);
}

MapLayerSource ShapefileCompilerService::compileInWorker(const QString& shpPath, ProgressRange progress) const
{
    progress.throwIfCanceled();
    if (!QFileInfo(shpPath).isFile())
        throw ShapefileCompilerException(QStringLiteral("The selected .shp file does not exist."));
    const QString basePath = withoutExtension(shpPath);
    const std::optional<QString> shxPath = findCaseInsensitive(basePath, u"shx");
    const std::optional<QString> dbfPath = findCaseInsensitive(basePath, u"dbf");
    const std::optional<QString> prjPath = findCaseInsensitive(basePath, u"prj");
    if (!shxPath || !dbfPath) {
        QStringList missing;
        if (!shxPath)
            missing.push_back(QStringLiteral(".shx"));
        if (!dbfPath)
            missing.push_back(QStringLiteral(".dbf"));
        throw ShapefileCompilerException(
            QStringLiteral("Incomplete Shapefile. Missing %1 beside the selected .shp file.")
                .arg(missing.join(QStringLiteral(" and "))));
    }

    const FileBytes shpFile = FileBytes::read(shpPath);
    const std::span<const std::uint8_t> shp = shpFile.bytes();
    const ShpHeader header = readShpHeader(shp);
    const FileBytes shxFile = readIndex(*shxPath, shp.size());
    const ShpRecords records(shp, shxFile.bytes(), progress.part(0.0, 0.05));

    FileBytes dbfFile;
    DbfTable table;
    try {
        dbfFile = FileBytes::read(*dbfPath);
        table = DbfTable(dbfFile.bytes(), tableEncoding(basePath));
    } catch (const OperationCancelledError&) {
        throw;
    } catch (const UserError&) {
        // The shapes come first: a damaged record of the .shp is the failure to report.
        checkShapes(records, progress.part(0.05, 1.0));
        throw;
    }
    MapFeatureList features = makeFeatures(records, table, QFileInfo(shpPath).fileName(), progress.part(0.05, 1.0));

    const QString name = withoutExtension(QFileInfo(shpPath).fileName());
    std::optional<QString> crsWkt = prjPath ? readCoordinateSystemText(*prjPath) : std::nullopt;
    progress.throwIfCanceled();
    progress.report(1.0);
    return MapLayerSource(safeLayerId(name), name, shpPath, header.geometryType, std::move(features),
                          table.fieldNames(), std::vector<double>(header.extent.begin(), header.extent.end()),
                          std::move(crsWkt));
}

std::optional<QString> ShapefileCompilerService::findCaseInsensitive(const QString& basePath, QStringView extension)
{
    for (const QString& spelling : {extension.toString().toLower(), extension.toString().toUpper()}) {
        QString candidate = basePath + QLatin1Char('.') + spelling;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Names differ only in letter case on the file systems the sets are often made on.
    const QFileInfo base(basePath);
    const QString wanted = base.fileName() + QLatin1Char('.') + extension.toString();
    const QDir folder = base.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return std::nullopt;
}

} // namespace formloom
