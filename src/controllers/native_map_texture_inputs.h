#pragma once
// What the map view gives the native map texture on every rebuild. The layers, the
// selected layer and the selected feature are borrowed for the call only: the texture keeps
// their serials, ids and what it packs, never the pointers.
#include "models/map_compiler_models.h"

#include <QPointF>
#include <QSizeF>

#include <span>

namespace formloom {

struct NativeMapTextureInputs {
    // The layers to draw, in drawing order.
    std::span<const MapLayerSource> layers;
    // The map view's zoom factor (1 shows the whole extent) and pan in logical pixels.
    double zoom = 1.0;
    QPointF pan;
    // The layer of the selected feature and the feature, or nullptr.
    const MapLayerSource* selectedLayer = nullptr;
    const CompiledMapFeature* selectedFeature = nullptr;
    // The map view's size in logical pixels.
    QSizeF viewportSize;
    // True while the Data Viewer's panels are being resized: a change of size alone waits.
    bool panelResizing = false;
    // Layers are packed in normalised Web Mercator.
    bool useWebMercator = false;
};

} // namespace formloom
