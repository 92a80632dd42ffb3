#include "services/shapefile_conversion.h"

#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"

#include <memory>
#include <vector>

namespace formloom {

QString convertShapefileToPackage(const QString& shpPath, const QString& savePath, const QString& packageName,
                                  const DateTime& createdAt, ProgressRange progress, platform::Executor& executor)
{
    auto layers = std::make_shared<std::vector<MapLayerSource>>();
    // Freeing a large layer takes tens of milliseconds: the package (or a failure, a cancel
    // above all) is reported at once while another thread frees the layer.
    struct FreedElsewhere {
        std::shared_ptr<std::vector<MapLayerSource>>& layers;
        platform::Executor& executor;
        ~FreedElsewhere()
        {
            try {
                executor.start([doomed = std::move(layers)] {});
            } catch (...) {
                // No thread to be had: it is freed here.
            }
        }
    } freed{layers, executor};
    layers->push_back(ShapefileCompilerService().compileInWorker(shpPath, progress.part(0.0, 0.5)));
    layers->front().name = packageName;
    return KvxPackageService().writePackage(*layers, savePath, packageName, createdAt, progress.part(0.5, 1.0),
                                            executor);
}

} // namespace formloom
