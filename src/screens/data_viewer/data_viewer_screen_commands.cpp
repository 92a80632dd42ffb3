// The package commands of the Data Viewer screen: opening packages, Save, Export Layer and
// the layer menu's actions.
#include "screens/data_viewer/data_viewer_screen.h"

#include "controllers/package_command_texts.h"
#include "core/background_worker.h"
#include "core/date_time.h"
#include "core/failure_text.h"
#include "core/text_util.h"
#include "models/map_layer_id.h"
#include "screens/data_viewer/panels/layer_dialogs.h"
#include "screens/data_viewer/panels/layer_properties_dialog.h"
#include "screens/screen_job.h"
#include "services/kvx_package_service.h"
#include "widgets/desktop_services.h"
#include "widgets/replace_file_question.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <mutex>
#include <system_error>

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

// The style Save gives a point layer.
void setPointForm(MapLayerStyle& style)
{
    style.strokeColor = style.fillColor;
    style.outlineWidth = 0;
    style.pointShape = QStringLiteral("circle");
}

// Runs `task` on a thread of the worker pool, or here when the pool has none to give.
void runInBackground(const std::function<void()>& task)
{
    try {
        (void)runOnWorker(task);
    } catch (const std::system_error&) {
        task();
    }
}

// After a save dialog of `screen` answered `chosen`: `then` gets the path the package is
// written to (".kvx" appended when missing) once replacing a file of that name is agreed to,
// while the screen is still shown. A "Cancel" ends the command.
void agreeOnPackagePath(DataViewerScreen* screen, const QString& chosen, std::function<void(const QString&)> then)
{
    const QString path = KvxPackageService::packagePath(chosen);
    QPointer<DataViewerScreen> self(screen);
    confirmReplacingFile(screen, chosen, path, [self, path, then = std::move(then)](bool replace) {
        if (replace && self && self->isStillShown())
            then(path);
    });
}

} // namespace

// A Save or Export Layer under way: the layers as they were when it started (their own
// copies, sharing the features), where to read each again, and what it has prepared. While
// the screen is shown, each layer is read on a worker and prepared on the screen's thread;
// once the screen has gone, the run reads the rest and writes the package on a worker by
// itself, with the looks the layers had then.
struct DataViewerScreen::SaveRun : std::enable_shared_from_this<SaveRun> {
    std::vector<MapLayerSource> snapshot;
    std::vector<std::uint64_t> serials;
    std::vector<std::optional<PackageLayerOrigin>> origins;
    std::vector<MapLayerSource> output;
    QString path;
    QString packageName;
    bool single = false;
    // The layer being read, or the first not yet prepared.
    std::size_t next = 0;

    // What the reading worker and the screen hand each other, under `mutex`.
    std::mutex mutex;
    // The screen has gone: the run carries on without it.
    bool detached = false;
    // Every layer is prepared: the write runs to its end whatever happens to the screen.
    bool writing = false;
    // Layer `next` as read, not yet taken by the screen.
    std::shared_ptr<WorkerOutcome<MapLayerSource>> read;

    // Layer `i` in full from its package; `shownName` names it in a failure.
    MapLayerSource readLayer(std::size_t i, const QString& shownName) const
    {
        if (!origins[i])
            throw LayerOriginMismatchError(
                QStringLiteral("The layer \u201c%1\u201d was not read from a package, so its full data cannot be "
                               "read again. Nothing was written.")
                    .arg(shownName));
        return origins[i]->readInFull(shownName);
    }

    // On a worker, with the screen gone: `first` is layer `next` as read. Prepares it and the
    // rest with the looks of the snapshot and writes the package. Nobody is left to be told
    // of a failure, which leaves the target as it was.
    void finishWithoutScreen(const std::shared_ptr<WorkerOutcome<MapLayerSource>>& first)
    {
        try {
            for (std::size_t i = next; i < snapshot.size(); ++i) {
                MapLayerSource full = i == next ? first->take() : readLayer(i, snapshot[i].name);
                copyLook(snapshot[i], full);
                if (!single && isPointLayer(snapshot[i]))
                    setPointForm(full.style);
                output.push_back(std::move(full));
            }
            KvxPackageService().writePackage(output, path, packageName, DateTime::nowUtc());
        } catch (...) {
            // Any failure at all: the target stays as it was, and no window is left to say so.
        }
    }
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
         .failed = [self, end](const std::exception& failure) { self->failOpen(failureText(failure, QStringLiteral("open the package")), end); }});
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
    const std::optional<QString> chosen =
        desktop_->saveFile(this, QStringLiteral("Export Lumecarta map package"), kKvxFilter,
                           texts::safeFileName(packageName) + QStringLiteral(".kvx"), QStringLiteral("kvx"));
    if (!chosen || chosen->isEmpty() || !isStillShown())
        return;
    QPointer<DataViewerScreen> self(this);
    agreeOnPackagePath(this, *chosen, [self, packageName](const QString& path) {
        if (self->layers_.empty())
            return;
        auto run = std::make_shared<SaveRun>();
        run->path = path;
        run->packageName = packageName;
        for (const MapLayerSource& layer : self->layers_) {
            run->snapshot.push_back(layer);
            run->serials.push_back(layer.serial());
            run->origins.push_back(self->originOf(layer));
        }
        self->busy_ = true;
        self->statusText_ = QStringLiteral("Exporting .kvx package…");
        self->progress_.start(QStringLiteral("Preparing export"), 0.02);
        self->startSave(std::move(run));
    });
}

void DataViewerScreen::exportSingleLayer(std::size_t index)
{
    if (index >= layers_.size())
        return;
    const std::uint64_t serial = layers_[index].serial();
    const std::optional<QString> chosen =
        desktop_->saveFile(this, QStringLiteral("Export layer as .kvx"), kKvxFilter,
                           texts::safeFileName(layers_[index].name) + QStringLiteral(".kvx"), QStringLiteral("kvx"));
    if (!chosen || chosen->isEmpty() || !isStillShown())
        return;
    QPointer<DataViewerScreen> self(this);
    agreeOnPackagePath(this, *chosen, [self, serial](const QString& path) {
        const std::optional<std::size_t> now = self->indexOfSerial(serial);
        if (!now)
            return;
        const MapLayerSource& layer = self->layers_[*now];
        auto run = std::make_shared<SaveRun>();
        run->single = true;
        run->path = path;
        run->packageName = layer.name;
        run->snapshot.push_back(layer);
        run->serials.push_back(serial);
        run->origins.push_back(self->originOf(layer));
        self->busy_ = true;
        self->statusText_ = QStringLiteral("Exporting ") + layer.name + QStringLiteral("…");
        self->progress_.start(QStringLiteral("Exporting ") + layer.name, 0.05);
        self->progress_.runIndeterminate(0.82);
        self->startSave(std::move(run));
    });
}

void DataViewerScreen::startSave(std::shared_ptr<SaveRun> run)
{
    std::erase_if(saveRuns_, [](const std::weak_ptr<SaveRun>& r) { return r.expired(); });
    saveRuns_.push_back(run);
    readNextForSave(std::move(run));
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
    // The read is handed to the screen, or, once the screen has gone, the worker carries the
    // run on by itself.
    QPointer<DataViewerScreen> self(this);
    runInBackground([self, run, i, name] {
        auto work = [&run, i, &name] { return run->readLayer(i, name); };
        std::shared_ptr<WorkerOutcome<MapLayerSource>> read = WorkerOutcome<MapLayerSource>::of(work);
        std::unique_lock lock(run->mutex);
        if (run->detached) {
            lock.unlock();
            run->finishWithoutScreen(read);
            return;
        }
        run->read = std::move(read);
        lock.unlock();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run] {
                if (self)
                    self->takeReadForSave(run);
            },
            Qt::QueuedConnection);
    });
}

void DataViewerScreen::takeReadForSave(const std::shared_ptr<SaveRun>& run)
{
    if (!isStillShown()) {
        detachSave(*run);
        return;
    }
    std::shared_ptr<WorkerOutcome<MapLayerSource>> read;
    {
        std::lock_guard lock(run->mutex);
        read = std::exchange(run->read, nullptr);
    }
    if (!read)
        return; // the run went on without the screen
    std::optional<MapLayerSource> full;
    try {
        full.emplace(read->take());
    } catch (const std::exception& failure) {
        failSave(run, failureText(failure, QStringLiteral("save the package")));
        return;
    }
    const std::size_t i = run->next;
    const std::size_t n = run->snapshot.size();
    MapLayerSource& shown = shownLayerOf(*run, i);
    if (!run->single && isPointLayer(shown)) {
        // The point form stays on the shown layer: the map shows what is saved.
        setPointForm(shown.style);
        layersChanged();
    }
    copyLook(shown, *full);
    run->output.push_back(std::move(*full));
    if (!run->single)
        progress_.set(double(i + 1) / double(n) * 0.78 + 0.05, QStringLiteral("Prepared ") + shown.name);
    run->next = i + 1;
    readNextForSave(run);
}

void DataViewerScreen::detachSave(SaveRun& run)
{
    std::shared_ptr<WorkerOutcome<MapLayerSource>> read;
    {
        std::lock_guard lock(run.mutex);
        if (run.detached || run.writing)
            return;
        run.detached = true;
        // The layers not yet prepared are written with the looks they have now.
        for (std::size_t i = run.next; i < run.snapshot.size(); ++i) {
            if (const std::optional<std::size_t> live = indexOfSerial(run.serials[i]))
                run.snapshot[i] = layers_[*live];
        }
        read = std::exchange(run.read, nullptr);
    }
    // A read that waited for the screen: the rest goes on from it. (Otherwise the layer is
    // still being read, and its worker goes on when it is.)
    if (read) {
        runInBackground([run = run.shared_from_this(), read] { run->finishWithoutScreen(read); });
    }
}

void DataViewerScreen::detachSaves()
{
    for (const std::weak_ptr<SaveRun>& weak : saveRuns_) {
        if (const std::shared_ptr<SaveRun> run = weak.lock())
            detachSave(*run);
    }
    saveRuns_.clear();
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
    {
        std::lock_guard lock(run->mutex);
        run->writing = true;
    }
    QPointer<DataViewerScreen> self(this);
    // The output moves to the worker; the run keeps what repointing needs. The write is not
    // stopped when the screen goes: it completes, or leaves the old file unchanged.
    auto output = std::make_shared<std::vector<MapLayerSource>>(std::move(run->output));
    run->output.clear();
    runOnWorkerForOwner(
        lifetimeTokenOf(this),
        [output, path = run->path, packageName = run->packageName] {
            // Replaced atomically: a package being read stays whole until the new one is in place.
            return KvxPackageService().writePackage(*output, path, packageName, DateTime::nowUtc());
        },
        {},
        [self, run, output](WorkerOutcome<QString>& outcome) {
            if (!self || !self->isStillShown())
                return;
            QString written;
            try {
                written = outcome.take();
            } catch (const std::exception& failure) {
                self->failSave(run, failureText(failure, QStringLiteral("save the package")));
                return;
            }
            run->output = std::move(*output);
            self->repointOrigins(*run, written);
            if (!run->single)
                self->statusText_ = QStringLiteral("Export completed: ") + written;
            self->progress_.finish(QStringLiteral("Export complete"), [self, run] {
                if (!self)
                    return;
                self->showMessage(run->single ? QStringLiteral("Layer exported successfully.")
                                              : QStringLiteral("The .kvx package was exported successfully."));
                self->endSave(run);
            });
        });
}

void DataViewerScreen::repointOrigins(const SaveRun& run, const QString& path)
{
    // Each layer is found again under the id the writer gave it.
    const std::vector<QString> writtenIds = uniqueLayerIds(run.output);
    for (std::size_t i = 0; i < run.serials.size(); ++i) {
        const auto it = origins_.find(run.serials[i]);
        if (it == origins_.end() || !samePath(it->second.packagePath, path))
            continue;
        it->second = PackageLayerOrigin::of(path, i, run.output[i]);
        it->second.layerId = writtenIds[i];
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
