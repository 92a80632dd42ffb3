#pragma once
// Layers as the Data Viewer has them: a shapefile set compiled, written as a package and
// read back (display simplification included).
#include "core/date_time.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"

#include <QDir>
#include <QString>

#include <vector>

namespace formloom::test {

// The layers of the package made from the ".shp" file at `shapefile`, written in `folder`.
inline std::vector<MapLayerSource> viewerLayersOf(const QString& shapefile, const QDir& folder)
{
    std::vector<MapLayerSource> compiled;
    compiled.push_back(ShapefileCompilerService().compileInWorker(shapefile));
    const QString package = KvxPackageService().writePackage(compiled, folder.filePath(QStringLiteral("set.kvx")),
                                                             QStringLiteral("set"), DateTime::nowUtc());
    return KvxPackageService().readPackage(package);
}

} // namespace formloom::test
