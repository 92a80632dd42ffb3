#pragma once
// KVX map packages: a ZIP archive of one JSON data file per layer ("layers/<id>.json") and
// "manifest.json" last. Writing packs layers; reading gives them back, with line and polygon
// geometry simplified for display unless the full geometry is asked for. Stateless: any
// instance serves.
#include "core/date_time.h"
#include "core/progress_range.h"
#include "core/user_error.h"
#include "models/map_compiler_models.h"
#include "platform/threads/thread_pool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace formloom {

// The writer refuses the layers it was given (none, a bad label field, a number without a
// JSON form) or cannot encode them.
class KvxStateError : public UserError {
public:
    using UserError::UserError;
};

// The file read is not a package this reader can read.
class KvxFormatError : public UserError {
public:
    using UserError::UserError;
};

// Which geometry a read gives the layers.
enum class KvxGeometry {
    DisplaySimplified, // lines and polygons simplified for display
    Full               // as stored
};

class KvxPackageService {
public:
    // The name of the worker threads that read packages.
    static constexpr const char* kDecoderThreadName = "Lumecarta KVX decoder";

    // Every operation below reports its progress to the feedback or range it is given and
    // stops with OperationCancelledError soon after that feedback is cancelled; a write
    // stopped so leaves the file at the path as it was. Parallel parts run on the calling
    // thread and on the threads of `executor` that are free.

    // Writes the layers as a package at `path` (".kvx" appended unless it ends so, in any
    // case) on a thread of `executor`; the future yields the path written or rethrows
    // the failure. The file is replaced atomically; nothing is written on a failure.
    QFuture<QString> exportPackage(std::vector<MapLayerSource> layers, QString path, QString packageName,
                                   std::shared_ptr<Feedback> feedback = {},
                                   platform::Executor& executor = platform::ThreadPool::processPool()) const;

    // The same on the calling thread, created at `createdAt` (UTC). Returns the path
    // written. Throws KvxStateError when the layers cannot be packed and FileWriteError
    // when the file cannot be written.
    QString writePackage(const std::vector<MapLayerSource>& layers, const QString& path, const QString& packageName,
                         const DateTime& createdAt, ProgressRange progress = {},
                         platform::Executor& executor = platform::ThreadPool::processPool()) const;

    // The archive bytes of a package of `layers`. Throws KvxStateError.
    QByteArray encodePackage(const std::vector<MapLayerSource>& layers, const QString& packageName,
                             const DateTime& createdAt, ProgressRange progress = {},
                             platform::Executor& executor = platform::ThreadPool::processPool()) const;

    // Reads the package at `path` on a thread of `executor` named kDecoderThreadName, with
    // display simplification; the future yields the layers or rethrows the failure.
    QFuture<std::vector<MapLayerSource>> open(QString path, std::shared_ptr<Feedback> feedback = {},
                                              platform::Executor& executor = platform::ThreadPool::processPool()) const;

    // Reads the layer at `layerIndex` of the list open() gives for `path` on a thread of
    // `executor`, with its geometry in full (for writing it again).
    QFuture<MapLayerSource> openLayerInFull(QString path, std::size_t layerIndex,
                                            std::shared_ptr<Feedback> feedback = {},
                                            platform::Executor& executor = platform::ThreadPool::processPool()) const;

    // What a read may take of memory: the package held, its texts while they are read, the
    // layers made. A package that needs more is refused before it takes it.
    static constexpr std::uint64_t kMemoryBudget = std::uint64_t(2) << 30;

    // Reads the package at `path` on the calling thread, within `memoryBudget` bytes. Throws
    // FileReadError and KvxFormatError (also for a package too large to open in the budget).
    std::vector<MapLayerSource> readPackage(const QString& path, KvxGeometry geometry = KvxGeometry::DisplaySimplified,
                                            ProgressRange progress = {},
                                            platform::Executor& executor = platform::ThreadPool::processPool(),
                                            std::uint64_t memoryBudget = kMemoryBudget) const;

    // Reads one layer, as readPackage would give it at `layerIndex`, in full, without
    // decoding the features of the others. Throws KvxFormatError when there is no such layer.
    MapLayerSource readLayer(const QString& path, std::size_t layerIndex, ProgressRange progress = {},
                             platform::Executor& executor = platform::ThreadPool::processPool(),
                             std::uint64_t memoryBudget = kMemoryBudget) const;

    // Reads package bytes; `sourcePath` becomes every layer's source path.
    static std::vector<MapLayerSource>
    decodePackage(QByteArray bytes, const QString& sourcePath, KvxGeometry geometry, ProgressRange progress = {},
                  platform::Executor& executor = platform::ThreadPool::processPool(),
                  std::uint64_t memoryBudget = kMemoryBudget);

    // The destination path with ".kvx" appended unless it already ends so (in any case).
    static QString packagePath(const QString& path);
};

} // namespace formloom
