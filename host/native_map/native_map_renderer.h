#pragma once
// The host's map renderer behind one external texture of an engine: it draws the loaded
// layers for the current zoom, pan and selection with the 2D drawing layer, in full or,
// while the view keeps changing, by scaling and shifting the last full frame. Setters and
// loads come from the UI thread, frames from the engine's raster thread. A frame copies
// what it needs under the lock and draws without it, so a setter never waits for a frame;
// the layers are swapped in whole by shared pointer.
#include "native_map/native_map_basemap_layer.h"
#include "native_map/native_map_renderer_interface.h"
#include "native_map/native_map_viewport.h"
#include "platform/draw2d/draw2d_device.h"
#include "platform/draw2d/draw2d_device_context.h"
#include "platform/draw2d/draw2d_path_geometry.h"
#include "platform/draw2d/draw2d_solid_brush.h"
#include "platform/settings/settings_store.h"
#include "platform/textures/texture_registrar.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace formloom::platform {
class Executor;
} // namespace formloom::platform

namespace formloom {

class NativeMapRenderer final : public NativeMapRendererInterface {
public:
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    struct Options {
        Clock clock;                              // steady_clock when empty
        platform::Executor* executor = nullptr;   // the process pool when null
        std::size_t bands = 0;                    // one per 64-row strip when 0
    };
    enum class FrameKind { None, Full, Quick };

    // A full redraw waits until the viewport has been still this long.
    static constexpr std::int64_t kQuickFrameWindowNs = 55'000'000;
    static constexpr double kQueryMarginPixels = 24.0;
    static constexpr double kMinimumStrokeWidth = 0.25;
    static constexpr double kMinimumDotRadius = 1.5;

    // Registers the texture with `textures` when given (else the texture id stays -1).
    explicit NativeMapRenderer(platform::TextureRegistrar* textures);
    NativeMapRenderer(platform::TextureRegistrar* textures, Options options);
    // Unregisters the texture (waiting for a frame in progress), then drops everything.
    ~NativeMapRenderer() override;
    NativeMapRenderer(const NativeMapRenderer&) = delete;
    NativeMapRenderer& operator=(const NativeMapRenderer&) = delete;

    // The factory the host hands its engines: renderers with the imagery basemap, its server
    // read from `settings` (the user's settings store when null) as each renderer is made.
    static NativeMapRendererFactory factory(std::shared_ptr<const platform::SettingsStore> settings = nullptr);

    std::int64_t textureId() const override { return textureId_; }
    bool hasDevice() const override { return true; }
    void requestFrame() override;
    void setViewport(double zoom, double panX, double panY, double viewportWidth, double viewportHeight) override;
    void setSelection(std::int32_t layerIndex, std::int32_t featureId) override;
    void setBasemapMode(bool enabled) override;
    void replaceData(NativeMapData data) override;
    NativeMapDataPreparer dataPreparer() const override;
    void replacePrepared(std::shared_ptr<NativeMapPreparedData> prepared) override;
    // Reads a stream, builds its grids and swaps it in; false (nothing changed) when refused.
    bool loadData(std::span<const std::uint8_t> bytes);

    // The frame callback: draws a frame of about `width` by `height` pixels and returns it
    // (valid until the next call), or nullptr when the targets cannot be made. Works without
    // a registered texture too, so the probe and the benchmarks draw frames directly.
    const platform::PixelBuffer* acquireSurface(std::size_t width, std::size_t height);

    // Where the imagery basemap comes from (not owned; null for none). Set before frames run.
    void setBasemapLayer(NativeMapBasemapLayer* layer) { basemap_ = layer; }
    // The same with a layer the renderer owns; the destructor drops it once no frame can run.
    void setBasemapLayer(std::unique_ptr<NativeMapBasemapLayer> layer);
    bool basemapMode() const;
    // The drawing device, which tests tell to lose the target.
    platform::Draw2DDevice& device() { return device_; }
    // What the last frame was and how many frames have been requested so far.
    FrameKind lastFrameKind() const { return lastFrameKind_; }
    std::uint64_t framesRequested() const { return framesRequested_; }
    // A copy of what the engine was last given.
    QImage lastFrame() const;

private:
    struct PreparedLayer {
        bool drawable = false; // visible, with both brushes
        platform::Draw2DSolidBrush stroke;
        platform::Draw2DSolidBrush fill;
        std::vector<platform::Draw2DPathGeometry> geometries; // by feature; empty for dots
    };
    // One load, ready to draw; shared by the frames that draw it.
    struct Scene : NativeMapPreparedData {
        NativeMapData data;
        std::vector<PreparedLayer> layers;
    };
    struct View {
        double zoom = 1.0;
        double panX = 0.0;
        double panY = 0.0;
    };
    // What a frame takes from the shared state.
    struct FrameInput {
        std::shared_ptr<const Scene> scene;
        View requested;
        double viewportWidth = 0.0;
        double viewportHeight = 0.0;
        std::int32_t selectedLayer = -1;
        std::int32_t selectedFeature = -1;
        bool basemap = false;
        bool fullNeeded = true;
        std::int64_t lastViewportChange = 0;
        std::uint64_t fullGeneration = 0;
    };
    struct Geometry; // the view geometry of one frame

    std::int64_t now() const;
    bool ensureTargets(int width, int height);
    void dropTargets();
    Geometry geometryOf(const FrameInput& input) const;
    bool renderFull(const FrameInput& input);
    bool renderQuick(const FrameInput& input);
    void drawBand(const FrameInput& input, const Geometry& geometry, platform::Draw2DDeviceContext& context, int top,
                  int rows, bool& lost);
    static std::shared_ptr<Scene> prepare(NativeMapData data);
    // Makes `scene` the one drawn, resets the view and the selection and requests a frame.
    void install(std::shared_ptr<const Scene> scene);

    Options options_;
    platform::TextureRegistrar* textures_;
    std::int64_t textureId_ = -1;
    platform::Draw2DDevice device_;
    NativeMapBasemapLayer* basemap_ = nullptr;
    std::unique_ptr<NativeMapBasemapLayer> ownedBasemap_;

    // Guards the shared state below; held for copies only.
    mutable std::mutex mutex_;
    std::shared_ptr<const Scene> scene_;
    NativeMapViewport viewport_;
    std::int32_t selectedLayer_ = -1;
    std::int32_t selectedFeature_ = -1;
    bool basemapMode_ = false;
    bool fullNeeded_ = true;
    std::uint64_t fullGeneration_ = 0; // counts the changes that need a full frame
    std::int64_t lastViewportChange_ = 0;

    // Frame state: touched only by the frame in progress, which holds frameMutex_.
    mutable std::mutex frameMutex_;
    QImage a_; // drawing target
    QImage b_; // last full frame
    QImage s_; // what the engine reads
    bool bHoldsFrame_ = false;
    View rendered_;
    platform::PixelBuffer surface_;
    // One per band, kept from frame to frame with their buffers.
    std::vector<std::unique_ptr<platform::Draw2DDeviceContext>> bandContexts_;
    std::atomic<FrameKind> lastFrameKind_{FrameKind::None};
    std::atomic<std::uint64_t> framesRequested_{0};
};

} // namespace formloom
