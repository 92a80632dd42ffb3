#include "services/shapefile_compiler_service.h"

#include "core/atomic_file.h"
#include "core/background_worker.h"
#include "core/text_util.h"
#include "models/map_layer_id.h"
#include "services/shapefile/dbf_reader.h"
#include "services/shapefile/shp_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace formloom {

namespace {

// Features made between two looks at the cancel request.
constexpr std::size_t kFeaturesPerCheckpoint = 4096;

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// `text` without its last four characters (an extension such as ".shp").
QString withoutExtension(const QString& text)
{
    return text.left(std::max<qsizetype>(0, text.size() - 4));
}

std::optional<QString> readCoordinateSystemText(const QString& prjPath)
{
    const QByteArray bytes = readWholeFile(prjPath);
    QStringDecoder decoder(QStringDecoder::Utf8);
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

    ShpContent shapes;
    {
        const QByteArray shpBytes = readWholeFile(shpPath);
        shapes = readShp(bytesOf(shpBytes), progress.part(0.0, 0.5));
    }
    DbfData table;
    {
        const QByteArray dbfBytes = readWholeFile(*dbfPath);
        table = readDbf(bytesOf(dbfBytes), tableEncoding(basePath), progress.part(0.5, 0.9));
    }

    const std::size_t count = std::min(shapes.records.size(), table.rows.size());
    const ProgressRange assembling = progress.part(0.9, 1.0);
    std::vector<MapFeaturePointer> features;
    features.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kFeaturesPerCheckpoint == 0)
            assembling.checkpoint(i, count);
        if (shapes.records[i])
            features.push_back(
                makeMapFeature(std::int64_t(i) + 1, std::move(*shapes.records[i]), std::move(table.rows[i])));
    }

    const QString name = withoutExtension(QFileInfo(shpPath).fileName());
    std::optional<QString> crsWkt = prjPath ? readCoordinateSystemText(*prjPath) : std::nullopt;
    progress.throwIfCanceled();
    assembling.report(1.0);
    return MapLayerSource(safeLayerId(name), name, shpPath, shapes.geometryType, std::move(features),
                          std::move(table.fieldNames), std::vector<double>(shapes.extent.begin(), shapes.extent.end()),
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
