/*
 * Records where a shown layer came from when its package is opened, then rereads that layer in
 * full through KvxPackageService and checks that the package still holds the same layer before
 * handing it back.
 */
#include "controllers/package_layer_origin.h"

#include "services/kvx_package_service.h"

namespace formloom {

PackageLayerOrigin PackageLayerOrigin::of(const QString& packagePath, std::size_t layerIndex,
                                          const MapLayerSource& layer)
{
    return {packagePath, layerIndex, layer.id, layer.featureCount()};
}

MapLayerSource PackageLayerOrigin::readInFull(const QString& shownName, ProgressRange progress) const
{
    MapLayerSource full = KvxPackageService().readLayer(packagePath, layerIndex, progress);
    // Only the id and the feature count are compared. A layer now at this index with 120 features,
    // where 118 were recorded, throws, and `full` is dropped unreturned.
    if (full.id != layerId || full.featureCount() != featureCount)
        throw LayerOriginMismatchError(
            QStringLiteral("The package %1 no longer holds the layer \u201c%2\u201d as it was opened, so its full "
                           "data cannot be read again. Nothing was written.")
                .arg(packagePath, shownName));
    return full;
}

} // namespace formloom
