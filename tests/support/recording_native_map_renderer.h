#pragma once
// A native map renderer for tests: it registers a texture that draws frames of one colour,
// keeps the view the way the real renderer does (NativeMapViewport) and records every
// operation the plugin asks of it. Frames run on the engine's raster thread, so everything
// it records is guarded by one lock; `frameGate`, when set, holds each frame until opened.
#include "native_map/native_map_renderer_interface.h"
#include "native_map/native_map_viewport.h"
#include "platform/textures/texture_registrar.h"
#include "support/thread_gate.h"

#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace formloom::test {

class RecordingNativeMapRenderer final : public NativeMapRendererInterface {
public:
    // What the renderer was asked for, in order.
    struct Log {
        std::vector<std::string>
            operations; // "setViewport", "setSelection", "setBasemapMode", "replaceData", "requestFrame"
        NativeMapViewport viewport;
        std::int32_t selectedLayer = -1;
        std::int32_t selectedFeature = -1;
        bool basemapMode = false;
        std::size_t layerCount = 0;
        std::size_t featureCount = 0;
        std::size_t pointCount = 0;
        int frames = 0;
    };

    // Registers the texture when `withDevice`; without one the renderer has neither a device
    // nor a texture.
    RecordingNativeMapRenderer(platform::TextureRegistrar& textures, bool withDevice = true)
        : textures_(textures), hasDevice_(withDevice)
    {
        if (withDevice)
            textureId_ = textures_.registerTexture([this](std::size_t w, std::size_t h) { return frame(w, h); });
    }
    // The texture goes first, once a frame in progress has returned.
    ~RecordingNativeMapRenderer() override
    {
        if (ThreadGate* gate = frameGate.load())
            gate->open();
        if (textureId_ >= 0)
            textures_.unregisterTexture(textureId_);
    }

    std::int64_t textureId() const override { return textureId_; }
    bool hasDevice() const override { return hasDevice_; }

    void requestFrame() override
    {
        note("requestFrame");
        if (textureId_ >= 0)
            textures_.markFrameAvailable(textureId_);
    }
    void setViewport(double zoom, double panX, double panY, double width, double height) override
    {
        std::lock_guard lock(mutex_);
        log_.operations.push_back("setViewport");
        log_.viewport.apply(zoom, panX, panY, width, height);
    }
    void setSelection(std::int32_t layerIndex, std::int32_t featureId) override
    {
        std::lock_guard lock(mutex_);
        log_.operations.push_back("setSelection");
        log_.selectedLayer = layerIndex;
        log_.selectedFeature = featureId;
    }
    void setBasemapMode(bool enabled) override
    {
        std::lock_guard lock(mutex_);
        log_.operations.push_back("setBasemapMode");
        log_.basemapMode = enabled;
    }
    void replaceData(NativeMapData data) override
    {
        {
            std::lock_guard lock(mutex_);
            log_.operations.push_back("replaceData");
            log_.layerCount = data.layers.size();
            log_.featureCount = 0;
            log_.pointCount = 0;
            for (const NativeMapLayer& layer : data.layers) {
                log_.featureCount += layer.features().size();
                log_.pointCount += layer.points().size();
            }
            log_.viewport.resetView();
            log_.selectedLayer = -1;
            log_.selectedFeature = -1;
            data_ = std::move(data);
        }
        requestFrame();
    }

    // A copy of what has been recorded so far.
    Log log() const
    {
        std::lock_guard lock(mutex_);
        return log_;
    }

    // The colour of the frames drawn from now on.
    std::atomic<QRgb> color = qRgb(40, 90, 200);
    // Holds every frame until it is opened (the destructor opens it).
    std::atomic<ThreadGate*> frameGate = nullptr;

private:
    void note(const char* operation)
    {
        std::lock_guard lock(mutex_);
        log_.operations.push_back(operation);
    }

    const platform::PixelBuffer* frame(std::size_t width, std::size_t height)
    {
        if (ThreadGate* gate = frameGate.load())
            gate->arriveAndWait();
        std::lock_guard lock(mutex_);
        ++log_.frames;
        image_ = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        image_.fill(color.load());
        buffer_ = {image_.constBits(), width, height};
        return &buffer_;
    }

    platform::TextureRegistrar& textures_;
    const bool hasDevice_;
    std::int64_t textureId_ = -1;
    mutable std::mutex mutex_;
    Log log_;
    NativeMapData data_;
    QImage image_;
    platform::PixelBuffer buffer_;
};

// A factory that makes recording renderers and remembers the last one it made.
struct RecordingRenderers {
    bool withDevice = true;
    RecordingNativeMapRenderer* last = nullptr;

    NativeMapRendererFactory factory()
    {
        return [this](platform::TextureRegistrar& textures) {
            auto renderer = std::make_unique<RecordingNativeMapRenderer>(textures, withDevice);
            last = renderer.get();
            return renderer;
        };
    }
};

} // namespace formloom::test
