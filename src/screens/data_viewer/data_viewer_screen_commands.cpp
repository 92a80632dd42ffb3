// The package commands of the Data Viewer screen: opening packages, Save, Export Layer and
// the layer menu's actions.
#include "screens/data_viewer/data_viewer_screen.h"

#include "controllers/package_command_texts.h"
#include "core/date_time.h"
#include "core/failure_text.h"
#include "core/text_util.h"
#include "screens/data_viewer/layer_dialogs.h"
#include "screens/data_viewer/layer_properties_dialog.h"
#include "screens/screen_job.h"
#include "services/kvx_package_service.h"
#include "widgets/desktop_services.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace formloom {

namespace texts = package_command_texts;

namespace {

const QStringList kKvxFilter = {QStringLiteral("kvx")};

// The same file, however the two paths spell it.
bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

void copyLook(const MapLayerSource& shown, MapLayerSource& full)
{
    full.name = shown.name;
    full.visible = shown.visible;
    full.style = shown.style;
    full.labels = shown.labels;
}

bool isPointLayer(const MapLayerSource& layer)
{
    return layer.geometryType.toLower().contains(QLatin1String("point"));
}

} // namespace

// A Save or Export Layer under way: the layers as they were when it started (their own
// copies, sharing the features), where to read each again, and what it has prepared.
struct DataViewerScreen::SaveRun {
    std::vector<MapLayerSource> snapshot;
    std::vector<std::uint64_t> serials;
    std::vector<std::optional<PackageLayerOrigin>> origins;
    std::vector<MapLayerSource> output;
    QString path;
    QString packageName;
    bool single = false;
    std::size_t next = 0;
};

// --- opening

void DataViewerScreen::openKvx()
{
    if (busy_)
        return;
    const QStringList chosen = desktop_->openFiles(this, QStringLiteral("Add Lumecarta Package"), kKvxFilter);
    if (!isStillShown())
        return;
    auto paths = std::make_shared<QStringList>();
    for (const QString& path : chosen) {
        if (!path.isEmpty())
            *paths << path;
    }
    // One after the other; a failure of one does not stop the next.
    auto openNext = std::make_shared<std::function<void()>>();
    QPointer<DataViewerScreen> self(this);
    *openNext = [self, paths, openNext] {
        if (paths->isEmpty() || !self || !self->isStillShown()) {
            *openNext = nullptr; // breaks the cycle
            return;
        }
        const QString path = paths->takeFirst();
        self->loadKvxPath(path, [openNext] {
            if (*openNext)
                (*openNext)();
        });
    };
    (*openNext)();
}

void DataViewerScreen::loadKvxPath(const QString& path, std::function<void()> done)
{
    busy_ = true;
    statusText_ = QStringLiteral("Opening compiled .kvx package…");
    progress_.start(QStringLiteral("Decoding .kvx package in background"), 0.08);
    progress_.runIndeterminate(0.86);

    QPointer<DataViewerScreen> self(this);
    auto end = [self, done = std::move(done)] {
        if (self && self->isStillShown()) {
            self->busy_ = false;
            self->refresh();
        }
        if (done)
            done();
    };
    auto stillShown = [self] { return self && self->isStillShown(); };
    runScreenJob(
        this, stillShown,
        [path](Feedback& feedback) {
            return KvxPackageService().readPackage(path, KvxGeometry::DisplaySimplified, ProgressRange(&feedback));
        },
        {.ended =
             [stillShown, end] {
                 if (!stillShown())
                     end();
             },
         .succeeded = [self, path, end](
                          std::vector<MapLayerSource> opened) { self->addOpenedLayers(path, std::move(opened), end); },
         .failed = [self, end](const std::exception& failure) { self->failOpen(failureText(failure), end); }});
}

void DataViewerScreen::addOpenedLayers(const QString& path, std::vector<MapLayerSource> opened,
                                       std::function<void()> end)
{
    progress_.set(0.92, QStringLiteral("Preparing map layers"));
    if (opened.empty()) {
        failOpen(QStringLiteral("The .kvx package contains no readable layers."), end);
        return;
    }
    for (MapLayerSource& layer : opened)
        layer.name = texts::uniqueLayerName(layer.name, layerNames());
    if (opened.size() == 1)
        opened.front().name = texts::layerBaseName(path);

    const bool wasEmpty = layers_.empty();
    for (std::size_t i = 0; i < opened.size(); ++i)
        origins_[opened[i].serial()] = PackageLayerOrigin::of(path, i, opened[i]);
    selectedLayer_ = opened.front().serial();
    selectedFeature_.reset();
    attributePage_ = 0;
    const qsizetype added = static_cast<qsizetype>(opened.size());
    for (MapLayerSource& layer : opened)
        layers_.push_back(std::move(layer));
    if (wasEmpty)
        packageName_ = texts::packageNameOf(path);
    statusText_ = texts::layersAddedStatus(added, static_cast<qsizetype>(layers_.size()));
    layersChanged();
    progress_.finish(QStringLiteral("Lumecarta package opened"), end);
}

void DataViewerScreen::failOpen(const QString& message, const std::function<void()>& end)
{
    if (isStillShown()) {
        progress_.fail();
        statusText_ = QStringLiteral("Unable to open .kvx package.");
        refresh();
        showMessage(message);
    }
    end();
}

// --- Save and Export Layer

MapLayerSource& DataViewerScreen::shownLayerOf(SaveRun& run, std::size_t i)
{
    const std::optional<std::size_t> live = indexOfSerial(run.serials[i]);
    return live ? layers_[*live] : run.snapshot[i];
}

void DataViewerScreen::exportKvx()
{
    if (busy_)
        return;
    if (layers_.empty()) {
        showMessage(QStringLiteral("Import at least one Shapefile before exporting."));
        return;
    }
    QString packageName = trimWhiteSpace(packageName_);
    if (packageName.isEmpty())
        packageName = QStringLiteral("Field Data");
    const std::optional<QString> path =
        desktop_->saveFile(this, QStringLiteral("Export Lumecarta map package"), kKvxFilter,
                           texts::safeFileName(packageName) + QStringLiteral(".kvx"), QStringLiteral("kvx"));
    if (!path || path->isEmpty() || !isStillShown())
        return;

    auto run = std::make_shared<SaveRun>();
    run->path = *path;
    run->packageName = packageName;
    for (const MapLayerSource& layer : layers_) {
        run->snapshot.push_back(layer);
        run->serials.push_back(layer.serial());
        run->origins.push_back(originOf(layer));
    }
    busy_ = true;
    statusText_ = QStringLiteral("Exporting .kvx package…");
    progress_.start(QStringLiteral("Preparing export"), 0.02);
    readNextForSave(run);
}

void DataViewerScreen::exportSingleLayer(std::size_t index)
{
    if (index >= layers_.size())
        return;
    const std::uint64_t serial = layers_[index].serial();
    const std::optional<QString> path =
        desktop_->saveFile(this, QStringLiteral("Export layer as .kvx"), kKvxFilter,
                           texts::safeFileName(layers_[index].name) + QStringLiteral(".kvx"), QStringLiteral("kvx"));
    const std::optional<std::size_t> now = indexOfSerial(serial);
    if (!path || path->isEmpty() || !isStillShown() || !now)
        return;
    const MapLayerSource& layer = layers_[*now];

    auto run = std::make_shared<SaveRun>();
    run->single = true;
    run->path = *path;
    run->packageName = layer.name;
    run->snapshot.push_back(layer);
    run->serials.push_back(serial);
    run->origins.push_back(originOf(layer));
    busy_ = true;
    statusText_ = QStringLiteral("Exporting ") + layer.name + QStringLiteral("…");
    progress_.start(QStringLiteral("Exporting ") + layer.name, 0.05);
    progress_.runIndeterminate(0.82);
    readNextForSave(run);
}

void DataViewerScreen::readNextForSave(std::shared_ptr<SaveRun> run)
{
    const std::size_t n = run->snapshot.size();
    if (run->next == n) {
        writeSave(std::move(run));
        return;
    }
    const std::size_t i = run->next;
    const QString name = shownLayerOf(*run, i).name;
    if (!run->single) {
        statusText_ = QStringLiteral("Reading full dataset %1 of %2: %3…").arg(i + 1).arg(n).arg(name);
        progress_.set(double(i) / double(n) * 0.78 + 0.05, QStringLiteral("Reading ") + name);
    }
    const std::optional<PackageLayerOrigin> origin = run->origins[i];
    QPointer<DataViewerScreen> self(this);
    auto stillShown = [self] { return self && self->isStillShown(); };
    runScreenJob(
        this, stillShown,
        [origin, name](Feedback& feedback) {
            if (!origin)
                throw LayerOriginMismatchError(
                    QStringLiteral("The layer \u201c%1\u201d was not read from a package, so its full data cannot be "
                                   "read again. Nothing was written.")
                        .arg(name));
            return origin->readInFull(name, ProgressRange(&feedback));
        },
        {.ended = [] {},
         .succeeded =
             [self, run, i, n](MapLayerSource full) {
                 MapLayerSource& shown = self->shownLayerOf(*run, i);
                 if (!run->single && isPointLayer(shown)) {
                     // The point form stays on the shown layer: the map shows what is saved.
                     shown.style.strokeColor = shown.style.fillColor;
                     shown.style.outlineWidth = 0;
                     shown.style.pointShape = QStringLiteral("circle");
                     self->layersChanged();
                 }
                 copyLook(shown, full);
                 run->output.push_back(std::move(full));
                 if (!run->single)
                     self->progress_.set(double(i + 1) / double(n) * 0.78 + 0.05,
                                         QStringLiteral("Prepared ") + shown.name);
                 run->next = i + 1;
                 self->readNextForSave(run);
             },
         .failed = [self, run](const std::exception& failure) { self->failSave(run, failureText(failure)); }});
}

void DataViewerScreen::writeSave(std::shared_ptr<SaveRun> run)
{
    if (run->single) {
        const QString name = run->output.front().name;
        progress_.set(0.86, QStringLiteral("Writing ") + name + QStringLiteral(".kvx"));
    } else {
        statusText_ = QStringLiteral("Writing .kvx package…");
        progress_.set(0.9, QStringLiteral("Writing .kvx package"));
    }
    QPointer<DataViewerScreen> self(this);
    auto stillShown = [self] { return self && self->isStillShown(); };
    // The output moves to the worker; the run keeps what repointing needs.
    auto output = std::make_shared<std::vector<MapLayerSource>>(std::move(run->output));
    run->output.clear();
    runScreenJob(this, stillShown,
                 [output, path = run->path, packageName = run->packageName](Feedback& feedback) {
                     // Replaced atomically: a package being read stays whole until the new one is in place.
                     return KvxPackageService().writePackage(*output, path, packageName, DateTime::nowUtc(),
                                                             ProgressRange(&feedback));
                 },
                 {.ended = [] {},
                  .succeeded =
                      [self, run, output](const QString& written) {
                          run->output = std::move(*output);
                          self->repointOrigins(*run, written);
                          if (!run->single)
                              self->statusText_ = QStringLiteral("Export completed: ") + run->path;
                          self->progress_.finish(QStringLiteral("Export complete"), [self, run] {
                              if (!self)
                                  return;
                              self->showMessage(run->single
                                                    ? QStringLiteral("Layer exported successfully.")
                                                    : QStringLiteral("The .kvx package was exported successfully."));
                              self->endSave(run);
                          });
                      },
                  .failed = [self, run](const std::exception& failure) { self->failSave(run, failureText(failure)); }});
}

void DataViewerScreen::repointOrigins(const SaveRun& run, const QString& path)
{
    for (std::size_t i = 0; i < run.serials.size(); ++i) {
        const auto it = origins_.find(run.serials[i]);
        if (it == origins_.end() || !samePath(it->second.packagePath, path))
            continue;
        it->second = PackageLayerOrigin::of(path, i, run.output[i]);
    }
}

void DataViewerScreen::failSave(const std::shared_ptr<SaveRun>& run, const QString& message)
{
    if (!isStillShown())
        return;
    progress_.fail();
    statusText_ = QStringLiteral("Export failed.");
    refresh();
    showMessage(message);
    endSave(run);
}

void DataViewerScreen::endSave(const std::shared_ptr<SaveRun>& run)
{
    if (!isStillShown())
        return;
    busy_ = false;
    if (run->single)
        statusText_ = QStringLiteral("Ready.");
    refresh();
}

// --- the layer menu

void DataViewerScreen::runLayerContextAction(const QString& value, std::size_t index)
{
    if (index >= layers_.size())
        return;
    if (value == QLatin1String("visibility"))
        toggleVisibility(index);
    else if (value == QLatin1String("zoom"))
        mapZoomToLayer(layers_[index]);
    else if (value == QLatin1String("info"))
        showLayerInformation(index);
    else if (value == QLatin1String("properties"))
        openLayerProperties(index);
    else if (value == QLatin1String("rename"))
        renameLayer(index);
    else if (value == QLatin1String("export"))
        exportSingleLayer(index);
    else if (value == QLatin1String("remove"))
        removeLayer(index);
}

void DataViewerScreen::toggleVisibility(std::size_t index)
{
    layers_[index].visible = !layers_[index].visible;
    layersChanged();
}

void DataViewerScreen::removeLayer(std::size_t index)
{
    const std::uint64_t serial = layers_[index].serial();
    layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(index));
    origins_.erase(serial);
    if (selectedLayer_ == serial) {
        selectedLayer_.reset();
        if (!layers_.empty())
            selectedLayer_ = layers_.back().serial();
        selectedFeature_.reset();
    }
    layersChanged();
}

void DataViewerScreen::renameLayer(std::size_t index)
{
    const std::uint64_t serial = layers_[index].serial();
    QPointer<DataViewerScreen> self(this);
    showRenameLayerDialog(this, layers_[index].name, [self, serial](std::optional<QString> name) {
        if (!name || name->isEmpty() || !self || !self->isStillShown())
            return;
        if (const std::optional<std::size_t> now = self->indexOfSerial(serial)) {
            self->layers_[*now].name = *name;
            self->layersChanged();
        }
    });
}

void DataViewerScreen::openLayerProperties(std::size_t index)
{
    const std::uint64_t serial = layers_[index].serial();
    QPointer<DataViewerScreen> self(this);
    LayerPropertiesDialog::open(
        this,
        [self, serial]() -> MapLayerSource* {
            if (!self)
                return nullptr;
            const std::optional<std::size_t> now = self->indexOfSerial(serial);
            return now ? &self->layers_[*now] : nullptr;
        },
        {.onChanged =
             [self] {
                 if (self && self->isStillShown()) {
                     ++self->styleRevision_;
                     self->layersChanged();
                 }
             },
         .onFinished =
             [self](bool) {
                 if (self && self->isStillShown())
                     self->layersChanged();
             }},
        snackBar_);
}

void DataViewerScreen::showLayerInformation(std::size_t index)
{
    const MapLayerSource& layer = layers_[index];
    showLayerInformationDialog(this, layer.name, texts::layerInformation(layer));
}

} // namespace formloom
