#pragma once
// What the native map plugin drives: a renderer that draws the loaded layers into one
// external texture of its engine. The channel handler calls every operation on the UI
// thread; each takes the renderer's own lock, and the frame callback runs on the engine's
// raster thread.
#include "native_map/native_map_stream_reader.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace formloom::platform {
class TextureRegistrar;
} // namespace formloom::platform

namespace formloom {

// What a renderer builds from a decoded stream before it can draw it; only the renderer
// that built it looks inside.
class NativeMapPreparedData {
public:
    virtual ~NativeMapPreparedData() = default;
};

// Builds a renderer's prepared data from a decoded stream, on any thread.
using NativeMapDataPreparer = std::function<std::shared_ptr<NativeMapPreparedData>(NativeMapData data)>;

class NativeMapRendererInterface {
public:
    virtual ~NativeMapRendererInterface() = default;

    // The id of the texture it draws into, or -1 when none could be registered.
    virtual std::int64_t textureId() const = 0;
    // Whether its drawing device exists.
    virtual bool hasDevice() const = 0;

    // Tells the engine that the texture has a new frame (nothing without a texture).
    virtual void requestFrame() = 0;
    // Stores the view asked for (NativeMapViewport::apply) and requests a frame.
    virtual void setViewport(double zoom, double panX, double panY, double viewportWidth, double viewportHeight) = 0;
    // Selects a feature by layer index and feature id (-1 and -1: nothing) and requests a frame.
    virtual void setSelection(std::int32_t layerIndex, std::int32_t featureId) = 0;
    // Switches its own imagery basemap on or off; the same value again does nothing.
    virtual void setBasemapMode(bool enabled) = 0;
    // Replaces the layers and extent by a decoded stream's (grids built), resets the view and
    // the selection, keeps the viewport size and basemap mode, and requests a frame.
    virtual void replaceData(NativeMapData data) = 0;
    // A preparer that the plugin runs on the pool, so that the UI thread only swaps the result
    // in; it holds nothing of the renderer and may outlive it. Empty (the default) when the
    // renderer builds nothing ahead.
    virtual NativeMapDataPreparer dataPreparer() const { return {}; }
    // Swaps in what this renderer's preparer built, as replaceData does for the stream itself.
    virtual void replacePrepared(std::shared_ptr<NativeMapPreparedData> prepared) { (void)prepared; }
};

// Makes the renderer of one engine, drawing into a texture of `textures` (which outlives it);
// it may return nullptr, and the engine's channel then reports the renderer as unavailable.
using NativeMapRendererFactory =
    std::function<std::unique_ptr<NativeMapRendererInterface>(platform::TextureRegistrar& textures)>;

} // namespace formloom
