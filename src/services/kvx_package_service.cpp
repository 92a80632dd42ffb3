#include "services/kvx_package_service.h"

#include "core/atomic_file.h"
#include "core/background_worker.h"
#include "core/file_bytes.h"
#include "core/huge_pages.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/parallel_for.h"
#include "models/map_layer_id.h"
#include "services/display_simplification.h"
#include "services/kvx/kvx_feature_reader.h"
#include "services/kvx/kvx_memory_budget.h"
#include "services/kvx/zip_archive.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

namespace formloom {

namespace {

constexpr char kManifestName[] = "manifest.json";

// Packages inflate to at most this many bytes, and to at most kInflateRatio times their own
// size beyond kInflateFloor: more than a layer of text compresses to, far less than a
// crafted archive would expand to.
constexpr std::uint64_t kInflateCeiling = std::uint64_t(2) << 30;
constexpr std::uint64_t kInflateFloor = std::uint64_t(64) << 20;
constexpr std::uint64_t kInflateRatio = 200;

std::uint64_t inflateLimitFor(std::size_t packageSize)
{
    return std::min(kInflateCeiling, std::max(kInflateFloor, kInflateRatio * std::uint64_t(packageSize)));
}

// ---------------------------------------------------------------------------------------
// Writing

void checkLabelFields(const std::vector<MapLayerSource>& layers)
{
    for (const MapLayerSource& layer : layers) {
        if (layer.labels.enabled && (!layer.labels.field || !layer.fields.contains(*layer.labels.field)))
            throw KvxStateError(QStringLiteral("Layer \u201C%1\u201D has an invalid label field.").arg(layer.name));
    }
}

std::time_t secondsOf(const DateTime& time)
{
    const std::int64_t micros = time.microsecondsSinceEpoch();
    return static_cast<std::time_t>(micros / 1'000'000 - (micros % 1'000'000 < 0 ? 1 : 0));
}

// ---------------------------------------------------------------------------------------
// Reading

[[noreturn]] void failRead(const QString& problem)
{
    throw KvxFormatError(QStringLiteral("The .kvx package cannot be read: %1").arg(problem));
}

rapidjson::Document parseMember(const QByteArray& bytes, const QString& name)
{
    try {
        return parseJson(bytes);
    } catch (const JsonParseError& error) {
        failRead(QStringLiteral("%1 is unreadable. %2").arg(name, error.message()));
    }
}

QByteArray readMember(ZipReader& zip, std::uint64_t index, const ProgressRange& progress = {})
{
    try {
        return zip.read(index, progress);
    } catch (const ZipArchiveError& error) {
        failRead(error.message());
    }
}

QByteArray readMemberAgain(ZipReader& zip, std::uint64_t index)
{
    try {
        return zip.readAgain(index);
    } catch (const ZipArchiveError& error) {
        failRead(error.message());
    }
}

// A layer data file's features, read straight from its text (handed over, and given back to
// the system as it is read) on all cores.
KvxFeatureReader readDataFile(QByteArray bytes, ZipReader& zip, std::uint64_t member, const QString& name,
                              std::optional<double> tolerance, const ProgressRange& progress,
                              platform::Executor& executor, KvxMemoryBudget& budget)
{
    const auto reload = [&zip, member] { return readMemberAgain(zip, member); };
    try {
        return KvxFeatureReader(std::move(bytes), reload, tolerance, progress, executor, &budget);
    } catch (const JsonParseError& error) {
        failRead(QStringLiteral("%1 is unreadable. %2").arg(name, error.message()));
    }
}

std::optional<QString> textOf(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr)
        return std::nullopt;
    return jsonValueText(*value);
}

// What a failed number read names: the key and the layer it belongs to.
struct ReadPlace {
    int layerNumber;
    const char* part;
};

[[noreturn]] void failNotNumber(const ReadPlace& place, const char* key)
{
    failRead(QStringLiteral("\"%1\" of the %2 of layer %3 is not a number.")
                 .arg(QLatin1String(key), QLatin1String(place.part))
                 .arg(place.layerNumber));
}

double numberOr(const rapidjson::Value& object, const char* key, double fallback, const ReadPlace& place)
{
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr)
        return fallback;
    if (!value->IsNumber())
        failNotNumber(place, key);
    return value->GetDouble();
}

std::optional<std::int64_t> integerOr(const rapidjson::Value& object, const char* key, const ReadPlace& place)
{
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr)
        return std::nullopt;
    if (!value->IsNumber())
        failNotNumber(place, key);
    return jsonInteger(*value);
}

const rapidjson::Value& objectOrEmpty(const rapidjson::Value& object, const char* key)
{
    static const rapidjson::Value kEmpty(rapidjson::kObjectType);
    const rapidjson::Value* value = jsonMember(object, key);
    return value != nullptr && value->IsObject() ? *value : kEmpty;
}

MapLayerStyle readStyle(const rapidjson::Value& entry, int layerNumber)
{
    const rapidjson::Value& json = objectOrEmpty(entry, "style");
    const ReadPlace place{layerNumber, "style"};
    MapLayerStyle style;
    style.strokeColor = textOf(json, "strokeColor").value_or(style.strokeColor);
    style.fillColor = textOf(json, "fillColor").value_or(style.fillColor);
    style.strokeWidth = numberOr(json, "strokeWidth", style.strokeWidth, place);
    style.outlineWidth = numberOr(json, "outlineWidth", style.outlineWidth, place);
    style.pointSize = numberOr(json, "pointSize", style.pointSize, place);
    style.opacity = numberOr(json, "opacity", style.opacity, place);
    style.fillOpacity = numberOr(json, "fillOpacity", style.fillOpacity, place);
    const rapidjson::Value* dashed = jsonMember(json, "dashed");
    style.dashed = dashed != nullptr && dashed->IsTrue();
    style.lineStyle = textOf(json, "lineStyle").value_or(style.lineStyle);
    style.pointShape = textOf(json, "pointShape").value_or(style.pointShape);
    return style;
}

MapLayerLabels readLabels(const rapidjson::Value& entry, int layerNumber)
{
    const rapidjson::Value& json = objectOrEmpty(entry, "labels");
    const ReadPlace place{layerNumber, "labels"};
    MapLayerLabels labels;
    const rapidjson::Value* enabled = jsonMember(json, "enabled");
    labels.enabled = enabled != nullptr && enabled->IsTrue();
    labels.field = textOf(json, "field");
    labels.fontSize = numberOr(json, "fontSize", labels.fontSize, place);
    labels.textColor = textOf(json, "textColor").value_or(labels.textColor);
    const rapidjson::Value* halo = jsonMember(json, "haloEnabled");
    labels.haloEnabled = !(halo != nullptr && halo->IsFalse());
    labels.haloColor = textOf(json, "haloColor").value_or(labels.haloColor);
    labels.haloWidth = numberOr(json, "haloWidth", labels.haloWidth, place);
    labels.minimumZoom = numberOr(json, "minimumZoom", labels.minimumZoom, place);
    labels.maximumZoom = numberOr(json, "maximumZoom", labels.maximumZoom, place);
    labels.pointOffsetPixels = numberOr(json, "pointOffsetPixels", labels.pointOffsetPixels, place);
    return labels;
}

// The numbers of a list, at most the first four.
std::vector<double> extentNumbers(const rapidjson::Value* list)
{
    std::vector<double> numbers;
    if (list == nullptr || !list->IsArray())
        return numbers;
    for (const rapidjson::Value& value : list->GetArray()) {
        if (numbers.size() == 4)
            break;
        if (value.IsNumber())
            numbers.push_back(value.GetDouble());
    }
    return numbers;
}

QStringList fieldNames(const rapidjson::Value& entry)
{
    QStringList fields;
    const rapidjson::Value* list = jsonMember(entry, "fields");
    if (list == nullptr || !list->IsArray())
        return fields;
    fields.reserve(static_cast<qsizetype>(list->Size()));
    for (const rapidjson::Value& value : list->GetArray())
        fields.push_back(jsonValueText(value));
    return fields;
}

// The memory a package's budget gives out, in the words of the refusal.
QString memoryText(std::uint64_t bytes)
{
    constexpr double kMegabyte = 1024.0 * 1024.0;
    if (bytes >= (std::uint64_t(1) << 30))
        return QStringLiteral("%1 GB").arg(double(bytes) / (kMegabyte * 1024.0), 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(std::max<std::uint64_t>(1, (bytes + (1 << 20) - 1) >> 20));
}

// The failure of a read that its budget stopped, naming the package's file.
KvxFormatError tooLargeToOpen(const QString& sourcePath, const KvxBudgetExceeded& refusal)
{
    const QString part = refusal.part() == KvxBudgetExceeded::Part::File       ? QStringLiteral("its file")
                         : refusal.part() == KvxBudgetExceeded::Part::Manifest ? QStringLiteral("its manifest")
                                                                                : QStringLiteral("its layer data");
    return KvxFormatError(QStringLiteral("The package \u201C%1\u201D is too large to open: %2 needs %3%4 of memory.")
                              .arg(QFileInfo(sourcePath).fileName(), part,
                                   refusal.atLeast() ? QStringLiteral("more than ") : QString(),
                                   memoryText(refusal.needed())));
}

// Throws KvxBudgetExceeded unless the package file at `path` fits in `budget` as it is read whole.
void checkFileFits(const QString& path, const KvxMemoryBudget& budget)
{
    budget.check(static_cast<std::uint64_t>(std::max<qint64>(0, QFileInfo(path).size())),
                 KvxBudgetExceeded::Part::File);
}

// Reads a member whole, held against `budget` from its stated size for as long as `hold` lives.
QByteArray readMemberWithin(ZipReader& zip, std::uint64_t index, KvxMemoryBudget& budget,
                            std::optional<KvxBudgetHold>& hold, const ProgressRange& progress = {},
                            bool again = false)
{
    budget.check(zip.statedSize(index), KvxBudgetExceeded::Part::LayerData);
    hold.emplace(&budget, zip.statedSize(index));
    return again ? readMemberAgain(zip, index) : readMember(zip, index, progress);
}

// Whether a data file's text is a JSON object, judged by its first character; for layers
// whose features are not wanted (a text that is not JSON fails the full read anyway).
bool looksLikeObject(const QByteArray& text)
{
    for (const char c : text) {
        if (!isJsonSpace(c))
            return c == '{';
    }
    return false;
}

// Decodes the package; with `onlyLayer` set, builds that layer alone (counted among the
// accepted layers) and checks no more of the others than whether they are accepted.
// With `reload`, which reads the package's bytes again from its file, the reader gives back
// the deflated bytes of a layer as it inflates them.
std::vector<MapLayerSource> decodeWithin(QByteArray bytes, const QString& sourcePath, KvxGeometry geometry,
                                         std::optional<std::size_t> onlyLayer, const ProgressRange& progress,
                                         platform::Executor& executor, std::function<QByteArray()> reload,
                                         KvxMemoryBudget& budget)
{
    progress.throwIfCanceled();
    // The package's bytes are held while it is read.
    budget.take(static_cast<std::uint64_t>(bytes.size()), KvxBudgetExceeded::Part::File);
    std::optional<ZipReader> zip;
    try {
        const std::uint64_t limit = inflateLimitFor(static_cast<std::size_t>(bytes.size()));
        zip.emplace(std::move(bytes), limit, executor, std::move(reload));
    } catch (const ZipArchiveError& error) {
        throw KvxFormatError(QStringLiteral("The selected file is not a .kvx package: %1").arg(error.message()));
    }
    const std::optional<std::uint64_t> manifestIndex = zip->find(kManifestName);
    if (!manifestIndex)
        throw KvxFormatError(QStringLiteral("Invalid .kvx package: manifest.json is missing."));
    // The manifest is read as a document, which is held to the end: refused from its stated
    // size before it is inflated when that does not fit.
    const std::uint64_t manifestCost = KvxMemoryBudget::kDocumentBytesPerByte * zip->statedSize(*manifestIndex);
    budget.check(manifestCost, KvxBudgetExceeded::Part::Manifest);
    budget.take(manifestCost, KvxBudgetExceeded::Part::Manifest);
    const rapidjson::Document manifest = parseMember(readMember(*zip, *manifestIndex), QStringLiteral("manifest.json"));
    const rapidjson::Value* signature = jsonMember(manifest, "signature");
    if (!manifest.IsObject() || signature == nullptr || !signature->IsString() ||
        std::string_view(signature->GetString(), signature->GetStringLength()) != "KVX") {
        throw KvxFormatError(QStringLiteral("The selected file is not a valid Lumecarta .kvx package."));
    }

    std::vector<MapLayerSource> layers;
    const rapidjson::Value* entries = jsonMember(manifest, "layers");
    if (entries == nullptr || !entries->IsArray())
        return layers;
    std::size_t accepted = 0;
    const std::size_t entryCount = entries->Size();
    for (rapidjson::SizeType e = 0; e < entryCount; ++e) {
        const rapidjson::Value& entry = (*entries)[e];
        // Each entry's share of the progress: reading its member, parsing, making features.
        const ProgressRange share = progress.step(e, entryCount);
        share.throwIfCanceled();
        if (!entry.IsObject())
            continue;
        const std::optional<QString> dataPath = textOf(entry, "dataPath");
        if (!dataPath)
            continue;
        const std::optional<std::uint64_t> member = zip->find(dataPath->toStdString());
        if (!member)
            continue;
        const bool wanted = !onlyLayer || *onlyLayer == accepted;
        std::optional<KvxBudgetHold> heldText;
        if (!wanted) {
            if (looksLikeObject(readMemberWithin(*zip, *member, budget, heldText, share.part(0.0, 0.2))) &&
                extentNumbers(jsonMember(entry, "extent")).size() == 4)
                ++accepted;
            continue;
        }
        const int number = static_cast<int>(std::min<std::size_t>(accepted + 1, std::numeric_limits<int>::max()));
        const std::optional<QString> crsWkt = textOf(entry, "crsWkt");
        const std::vector<double> extent = extentNumbers(jsonMember(entry, "extent"));
        const std::optional<double> tolerance =
            geometry == KvxGeometry::DisplaySimplified ? std::optional<double>(viewerTolerance(crsWkt, extent))
                                                       : std::nullopt;
        // The features are read as the member inflates; a member or text that cannot be read
        // that way is read whole, which gives its features or its failure.
        std::optional<KvxFeatureReader> streamed;
        bool inflated = false;
        // What the member inflates to is held at once in the worst case (white space, a text).
        budget.check(zip->statedSize(*member), KvxBudgetExceeded::Part::LayerData);
        {
            KvxFeatureStream stream(tolerance, zip->statedSize(*member), executor, &budget);
            inflated = zip->readInPieces(
                *member,
                [&stream](std::string_view piece, const std::shared_ptr<TextBlock>& block) {
                    return stream.add(piece, block);
                },
                share.part(0.0, 0.9));
            stream.throwIfRefused();
            if (inflated)
                streamed = stream.finish();
        }
        KvxFeatureReader data =
            streamed ? std::move(*streamed)
                     : readDataFile(readMemberWithin(*zip, *member, budget, heldText, share.part(0.0, 0.2), inflated),
                                    *zip, *member, *dataPath, tolerance, share.part(0.2, 1.0), executor, budget);
        heldText.reset();
        if (!data.isObject())
            continue;
        if (data.hasBadId())
            failNotNumber(ReadPlace{number, "features"}, "id");
        MapFeatureList features = data.takeFeatures();
        MapLayerStyle style = readStyle(entry, number);
        MapLayerLabels labels = readLabels(entry, number);
        QStringList fields = fieldNames(entry);
        if (extent.size() != 4)
            continue;

        const QString k = QString::number(accepted + 1);
        QString id = textOf(entry, "id").value_or(QStringLiteral("layer_") + k);
        QString name = textOf(entry, "name").value_or(QStringLiteral("Layer ") + k);
        QString geometryType = textOf(entry, "geometryType").value_or(data.geometryType().value_or(QString()));
        const std::optional<std::int64_t> stated = integerOr(entry, "featureCount", ReadPlace{number, "entry"});
        const rapidjson::Value* visible = jsonMember(entry, "visible");

        MapLayerSource layer(std::move(id), std::move(name), sourcePath, std::move(geometryType), std::move(features),
                             std::move(fields), extent, crsWkt);
        layer.totalFeatureCount = stated.value_or(static_cast<std::int64_t>(layer.features.size()));
        layer.visible = !(visible != nullptr && visible->IsFalse());
        layer.style = std::move(style);
        layer.labels = std::move(labels);
        layers.push_back(std::move(layer));
        ++accepted;
        if (onlyLayer)
            break;
    }
    progress.report(1.0);
    return layers;
}

// Decodes the package within a budget of `memoryBudget` bytes; a read that would pass it
// fails as too large to open.
std::vector<MapLayerSource> decode(QByteArray bytes, const QString& sourcePath, KvxGeometry geometry,
                                   std::optional<std::size_t> onlyLayer, const ProgressRange& progress,
                                   platform::Executor& executor, std::uint64_t memoryBudget,
                                   std::function<QByteArray()> reload = {})
{
    KvxMemoryBudget budget(memoryBudget);
    try {
        return decodeWithin(std::move(bytes), sourcePath, geometry, onlyLayer, progress, executor, std::move(reload),
                            budget);
    } catch (const KvxBudgetExceeded& refusal) {
        throw tooLargeToOpen(sourcePath, refusal);
    }
}

// Reads the package file at `path` whole and decodes it within the budget.
std::vector<MapLayerSource> decodeFile(const QString& path, KvxGeometry geometry, std::optional<std::size_t> onlyLayer,
                                       const ProgressRange& progress, platform::Executor& executor,
                                       std::uint64_t memoryBudget)
{
    try {
        checkFileFits(path, KvxMemoryBudget(memoryBudget));
    } catch (const KvxBudgetExceeded& refusal) {
        throw tooLargeToOpen(path, refusal);
    }
    return decode(readWholeFileSideBySide(path, executor), path, geometry, onlyLayer, progress, executor, memoryBudget,
                  [path, &executor] { return readWholeFileSideBySide(path, executor); });
}

} // namespace

QString KvxPackageService::packagePath(const QString& path)
{
    return path.endsWith(QLatin1String(".kvx"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".kvx");
}

namespace {

// A layer's data file is written in runs of features of at most about this much text (by
// the longest text they can have), each deflated as soon as it is written.
// One slice of the member a run.
constexpr std::size_t kRunBytes = ZipWriter::kSliceSize;

// Adds a layer's data file to `zip`: the head, its features in runs, and the tail; reports
// the features written to `progress`.
void addLayerText(ZipWriter& zip, const std::string& name, const MapLayerSource& layer, std::time_t modified,
                  const ProgressRange& progress, platform::Executor& executor)
{
    // Where the runs begin (the last entry the feature count; one empty run for no features),
    // each run's features (but those of a run of one) taking at most kRunBytes at their
    // longest, and the longest text of each run with its commas and brackets.
    const std::size_t count = layer.features.size();
    const std::vector<std::size_t> featureBounds = layer.featureJsonBounds(executor);
    std::vector<std::size_t> starts{0};
    std::vector<std::size_t> bounds{2};
    for (std::size_t i = 0; i < count; ++i) {
        if (i > starts.back() && bounds.back() + featureBounds[i] > kRunBytes) {
            starts.push_back(i);
            bounds.push_back(2);
        }
        bounds.back() += featureBounds[i] + 1;
    }
    starts.push_back(count);
    const std::size_t runs = bounds.size();
    // The runs of the most text first.
    std::vector<std::size_t> order(runs);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bounds[a] > bounds[b]; });
    std::atomic<std::size_t> written{0};
    zip.add(
        name, runs,
        [&](std::size_t run, std::string& text, TextSink& sink) {
            if (run == 0)
                text += layer.featureJsonHead();
            const std::size_t first = starts[run];
            const std::size_t last = starts[run + 1];
            // Room for the longest text the run can have, so the text never moves as it grows;
            // fresh room (a run of a huge feature, or the first runs) backed by huge pages.
            const std::size_t room = text.size() + bounds[run] + MapLayerSource::featureJsonTail().size();
            if (text.capacity() < room) {
                text.reserve(room);
                adviseHugePages(text.data() + text.size(), text.capacity() - text.size());
            }
            layer.appendFeatureJson(
                text, first, last,
                [&](std::size_t i) {
                    // Counted as written from here on: the share of this run up to the next look.
                    const std::size_t before =
                        written.fetch_add(std::min(MapLayerSource::kFeaturesPerCheckpoint, last - i));
                    progress.checkpoint(before, count);
                },
                &sink);
            if (run + 1 == runs)
                text += MapLayerSource::featureJsonTail();
        },
        modified, order);
    progress.report(1.0);
}

// Builds the archive of a package of `layers` and hands it to `finish` to be encoded: the
// members are deflated here, the archive is written by `finish` in one pass.
void buildPackage(const std::vector<MapLayerSource>& layers, const QString& packageName, const DateTime& createdAt,
                  const ProgressRange& progress, platform::Executor& executor,
                  const std::function<void(ZipWriter&)>& finish)
{
    progress.throwIfCanceled();
    if (layers.empty())
        throw KvxStateError(QStringLiteral("Add at least one map layer before exporting."));
    checkLabelFields(layers);
    const std::vector<QString> ids = uniqueLayerIds(layers);

    JsonWriter manifest;
    manifest.beginObject();
    manifest.key("signature").stringUtf8("KVX");
    manifest.key("fileType").stringUtf8("OrvantisMapPackage");
    manifest.key("schemaVersion").integer(2);
    manifest.key("packageVersion").stringUtf8("1.1.0");
    manifest.key("minimumAppVersion").stringUtf8("1.0.0");
    manifest.key("name").string(packageName);
    manifest.key("createdWith").stringUtf8("Lumecarta One - Formloom");
    manifest.key("createdAt").string(createdAt.toIso8601());
    manifest.key("layerCount").integer(static_cast<std::int64_t>(layers.size()));
    manifest.key("optimizedForDisplay").boolean(false);
    manifest.key("layers").beginArray();

    // Each layer's data file is deflated as it is written, a run of its features at a time,
    // so at most about a run of text per thread is held at once.
    std::optional<ZipWriter> zip;
    const std::time_t modified = secondsOf(createdAt);
    auto startArchive = [&] {
        if (!zip)
            zip.emplace(executor);
    };
    auto addMember = [&](const std::string& name, std::span<const std::string_view> pieces) {
        try {
            startArchive();
            zip->add(name, pieces, modified);
        } catch (const ZipArchiveError&) {
            throw KvxStateError(QStringLiteral("Unable to create the .kvx package."));
        }
    };
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // A layer whose id is not its member's name is written through a copy under that name;
        // the copy shares the features.
        std::optional<MapLayerSource> renamed;
        if (ids[i] != layers[i].id) {
            renamed.emplace(layers[i]);
            renamed->id = ids[i];
        }
        const MapLayerSource& layer = renamed ? *renamed : layers[i];
        const QString dataPath = QStringLiteral("layers/") + ids[i] + QStringLiteral(".json");
        const ProgressRange share = progress.part(0.0, 0.95).step(i, layers.size());
        try {
            startArchive();
            addLayerText(*zip, dataPath.toStdString(), layer, modified, share, executor);
            layer.manifestJson(manifest, dataPath);
        } catch (const JsonWriteError& error) {
            throw KvxStateError(
                QStringLiteral("Layer \u201C%1\u201D cannot be exported. %2").arg(layers[i].name, error.message()));
        } catch (const ZipArchiveError&) {
            throw KvxStateError(QStringLiteral("Unable to create the .kvx package."));
        }
    }
    manifest.endArray();
    manifest.endObject();
    const std::string_view manifestText = manifest.text();
    addMember(kManifestName, std::span<const std::string_view>(&manifestText, 1));
    progress.throwIfCanceled();
    // Encoding what is deflated takes no time worth a share of its own; writing it to a file
    // reports through a range of the caller's.
    progress.report(1.0);
    try {
        finish(*zip);
    } catch (const ZipArchiveError&) {
        throw KvxStateError(QStringLiteral("Unable to create the .kvx package."));
    }
}

} // namespace

QByteArray KvxPackageService::encodePackage(const std::vector<MapLayerSource>& layers, const QString& packageName,
                                            const DateTime& createdAt, ProgressRange progress,
                                            platform::Executor& executor) const
{
    QByteArray bytes;
    buildPackage(layers, packageName, createdAt, progress, executor, [&](ZipWriter& zip) { bytes = zip.finish(); });
    if (bytes.isEmpty())
        throw KvxStateError(QStringLiteral("Unable to create the .kvx package."));
    return bytes;
}

QString KvxPackageService::writePackage(const std::vector<MapLayerSource>& layers, const QString& path,
                                        const QString& packageName, const DateTime& createdAt, ProgressRange progress,
                                        platform::Executor& executor) const
{
    // The archive goes straight into the file beside the target, never whole into memory.
    const QString target = packagePath(path);
    buildPackage(layers, packageName, createdAt, progress.part(0.0, 0.9), executor, [&](ZipWriter& zip) {
        writeFileAtomically(
            target, [&](QFileDevice& file) { zip.finish(file); }, progress.part(0.9, 1.0));
    });
    return target;
}

QFuture<QString> KvxPackageService::exportPackage(std::vector<MapLayerSource> layers, QString path, QString packageName,
                                                  std::shared_ptr<Feedback> feedback,
                                                  platform::Executor& executor) const
{
    const DateTime createdAt = DateTime::nowUtc();
    return runOnWorker(
        [layers = std::move(layers), path = std::move(path), packageName = std::move(packageName), createdAt,
         feedback = std::move(feedback), &executor] {
            return KvxPackageService().writePackage(layers, path, packageName, createdAt, feedback.get(), executor);
        },
        {}, executor);
}

std::vector<MapLayerSource> KvxPackageService::decodePackage(QByteArray bytes, const QString& sourcePath,
                                                             KvxGeometry geometry, ProgressRange progress,
                                                             platform::Executor& executor, std::uint64_t memoryBudget)
{
    return decode(std::move(bytes), sourcePath, geometry, std::nullopt, progress, executor, memoryBudget);
}

std::vector<MapLayerSource> KvxPackageService::readPackage(const QString& path, KvxGeometry geometry,
                                                           ProgressRange progress, platform::Executor& executor,
                                                           std::uint64_t memoryBudget) const
{
    return decodeFile(path, geometry, std::nullopt, progress, executor, memoryBudget);
}

MapLayerSource KvxPackageService::readLayer(const QString& path, std::size_t layerIndex, ProgressRange progress,
                                            platform::Executor& executor, std::uint64_t memoryBudget) const
{
    std::vector<MapLayerSource> layers =
        decodeFile(path, KvxGeometry::Full, layerIndex, progress, executor, memoryBudget);
    if (layers.empty())
        throw KvxFormatError(QStringLiteral("The .kvx package no longer holds layer %1.").arg(layerIndex + 1));
    return std::move(layers.front());
}

QFuture<std::vector<MapLayerSource>> KvxPackageService::open(QString path, std::shared_ptr<Feedback> feedback,
                                                             platform::Executor& executor) const
{
    return runOnWorker(
        [path = std::move(path), feedback = std::move(feedback), &executor] {
            return KvxPackageService().readPackage(path, KvxGeometry::DisplaySimplified, feedback.get(), executor);
        },
        QString::fromLatin1(kDecoderThreadName), executor);
}

QFuture<MapLayerSource> KvxPackageService::openLayerInFull(QString path, std::size_t layerIndex,
                                                           std::shared_ptr<Feedback> feedback,
                                                           platform::Executor& executor) const
{
    return runOnWorker(
        [path = std::move(path), layerIndex, feedback = std::move(feedback), &executor] {
            return KvxPackageService().readLayer(path, layerIndex, feedback.get(), executor);
        },
        QString::fromLatin1(kDecoderThreadName), executor);
}

} // namespace formloom
