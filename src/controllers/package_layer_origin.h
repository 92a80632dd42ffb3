#pragma once
// Where a shown layer was read from, recorded when its package is opened, so that its full
// data can be read again for writing and checked to be the same layer: the package path,
// the layer's place in that package, and the id and feature count it had there.
#include "core/progress_range.h"
#include "core/user_error.h"
#include "models/map_compiler_models.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace formloom {

// The layer read again is not the one that was opened from that place (the package was
// replaced or changed meanwhile).
class LayerOriginMismatchError : public UserError {
public:
    using UserError::UserError;
};

struct PackageLayerOrigin {
    QString packagePath;
    std::size_t layerIndex = 0;
    QString layerId;
    std::int64_t featureCount = 0;

    // The origin of `layer`, read from `packagePath` at `layerIndex`.
    static PackageLayerOrigin of(const QString& packagePath, std::size_t layerIndex, const MapLayerSource& layer);

    // Reads the layer from its package again, with its geometry in full. Throws what the
    // package reader throws, and LayerOriginMismatchError when the layer found there has
    // another id or feature count; `shownName` names the layer in that message.
    MapLayerSource readInFull(const QString& shownName, ProgressRange progress = {}) const;
};

} // namespace formloom
