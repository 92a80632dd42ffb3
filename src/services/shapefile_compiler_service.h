#pragma once
// Compiles one ESRI shapefile set (".shp" with ".shx", ".dbf" and an optional ".prj") into
// one map layer. Stateless: any instance serves.
#include "models/map_compiler_models.h"
#include "services/shapefile/shapefile_errors.h"

#include <QFuture>
#include <QString>
#include <QStringView>

#include <optional>

namespace formloom {

class ShapefileCompilerService {
public:
    // Compiles the set of the ".shp" file at `shpPath` on a fresh background worker; the
    // future yields the layer (take it with takeResult) or rethrows the failure.
    QFuture<MapLayerSource> compile(QString shpPath) const;

    // The same compilation on the calling thread. Throws ShapefileCompilerException with
    // its fixed messages, ShapefileDataError for damaged content and FileReadError for a
    // file that cannot be read; no partial layer is ever returned.
    MapLayerSource compileInWorker(const QString& shpPath) const;

    // The companion of `basePath` (the ".shp" path without its extension) with `extension`
    // (lower case, no dot): the lower-case spelling, the upper-case one, else the first file
    // of the folder whose name matches regardless of case. Nothing when there is none.
    static std::optional<QString> findCaseInsensitive(const QString& basePath, QStringView extension);
};

} // namespace formloom
