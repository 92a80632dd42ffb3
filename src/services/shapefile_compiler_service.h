#pragma once
// Compiles one ESRI shapefile set (".shp" with ".shx", ".dbf" and an optional ".prj") into
// one map layer. Stateless: any instance serves.
#include "core/progress_range.h"
#include "models/map_compiler_models.h"
#include "platform/threads/thread_pool.h"
#include "services/shapefile/shapefile_errors.h"

#include <QFuture>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace formloom {

class ShapefileCompilerService {
public:
    // Compiles the set of the ".shp" file at `shpPath` on a thread of `executor`, reporting
    // to `feedback` when given; the future yields the layer (take it with takeResult) or
    // rethrows the failure.
    QFuture<MapLayerSource> compile(QString shpPath, std::shared_ptr<Feedback> feedback = {},
                                    platform::Executor& executor = platform::ThreadPool::processPool()) const;

    // The same compilation on the calling thread, reporting to `progress`. Throws
    // ShapefileCompilerException with its fixed messages, ShapefileDataError for damaged
    // content, FileReadError for a file that cannot be read and OperationCancelledError
    // soon after `progress` is cancelled; no partial layer is ever returned.
    MapLayerSource compileInWorker(const QString& shpPath, ProgressRange progress = {}) const;

    // The companion of `basePath` (the ".shp" path without its extension) with `extension`
    // (lower case, no dot): the lower-case spelling, the upper-case one, else the first file
    // of the folder whose name matches regardless of case. Nothing when there is none.
    static std::optional<QString> findCaseInsensitive(const QString& basePath, QStringView extension);
};

} // namespace formloom
