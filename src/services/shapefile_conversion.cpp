#include "services/shapefile_conversion.h"

#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"

#include <vector>

namespace formloom {

QString convertShapefileToPackage(const QString& shpPath, const QString& savePath, const QString& packageName,
                                  const DateTime& createdAt, ProgressRange progress, platform::Executor& executor)
{
    std::vector<MapLayerSource> layers;
    layers.push_back(ShapefileCompilerService().compileInWorker(shpPath, progress.part(0.0, 0.5)));
    layers.front().name = packageName;
    return KvxPackageService().writePackage(layers, savePath, packageName, createdAt, progress.part(0.5, 1.0),
                                            executor);
}

} // namespace formloom
