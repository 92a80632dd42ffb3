#pragma once
// Converting a shapefile set into a map package in one go, as the home screen does: the
// set compiled into one layer, named after the package, and written as the package.
#include "core/date_time.h"
#include "core/progress_range.h"
#include "platform/threads/thread_pool.h"

#include <QString>

namespace formloom {

// Compiles the set of the ".shp" file at `shpPath` and writes it as a package named
// `packageName` (also the layer's name) at `savePath` (".kvx" appended unless it ends so),
// created at `createdAt`. Compiling takes the first half of `progress`, writing the second.
// Returns the path written. Throws what the compiler and the package writer throw; a
// failure or a cancel leaves the file at the path as it was.
QString convertShapefileToPackage(const QString& shpPath, const QString& savePath, const QString& packageName,
                                  const DateTime& createdAt, ProgressRange progress = {},
                                  platform::Executor& executor = platform::ThreadPool::processPool());

} // namespace formloom
