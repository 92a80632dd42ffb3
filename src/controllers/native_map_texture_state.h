#pragma once
// The state behind one native map texture view: it feeds the host's renderer the layers,
// the viewport and the selection of the map view's inputs, and says what the view shows
// (the texture once its id is known, or a failure). Loads that overlap are superseded by
// the newest; viewport changes are coalesced; selections reach the host in the order made.
#include "controllers/native_map_texture_inputs.h"
#include "core/one_shot_timer.h"
#include "core/step_chain.h"
#include "services/native_map_renderer_service.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace formloom {

class NativeMapTextureState {
public:
    // Viewport changes from rebuilds reach the host at most once per this time.
    static constexpr int kViewportDelayMs = 16;
    // The first line of the failure text.
    static inline const QString kUnavailableText = QStringLiteral("Native GPU renderer unavailable.\n");

    // Starts at once: asks `service` for the texture, then loads the inputs' layers and sends
    // their viewport and selection. `displayChanged` runs after every change of textureId()
    // or failure() (also inside this constructor when the texture id is already known).
    NativeMapTextureState(std::shared_ptr<NativeMapRendererService> service, const NativeMapTextureInputs& inputs,
                          std::function<void()> displayChanged, OneShotTimer::Factory timers = {});
    // Cancels the viewport timer and the packing of a load under way (a load already sent
    // still reaches the host); answers that arrive later are ignored.
    ~NativeMapTextureState();
    NativeMapTextureState(const NativeMapTextureState&) = delete;
    NativeMapTextureState& operator=(const NativeMapTextureState&) = delete;

    // A rebuild with new inputs: reloads when the layer signature or the display coordinates
    // changed, sends the viewport (coalesced) when zoom or pan changed or the size differs
    // from the one last sent while no panels are being resized, and sends the selection when
    // the selected layer or feature changed.
    void update(const NativeMapTextureInputs& inputs);

    // The texture id, once known.
    const std::optional<std::int64_t>& textureId() const { return textureId_; }
    // The message of the last failure, until a later load succeeds.
    const std::optional<QString>& failure() const { return failure_; }
    // kUnavailableText followed by the failure's message, or the message alone when the
    // layers are more than the renderer draws (empty without a failure).
    QString failureText() const;
    // The signature of the layers the host shows (of the last load that completed), if any.
    const std::optional<std::uint64_t>& loadedSignature() const { return loadedSignature_; }
    // True while a load runs or waits.
    bool loading() const { return loadRunning_ || wanted_.has_value(); }

    // The hash of what reaches the renderer: for each layer in order, its serial, `visible`,
    // the number of features, and the stroke and fill colours, stroke width, point size,
    // opacity and fill opacity of its style.
    static std::uint64_t layerSignature(std::span<const MapLayerSource> layers);

private:
    struct LoadRequest {
        std::uint64_t generation = 0;
        std::uint64_t signature = 0;
        bool webMercator = false;
        std::vector<MapLayerSource> layers;
    };

    void takeInputs(const NativeMapTextureInputs& inputs);
    void requestLoad(std::span<const MapLayerSource> layers, std::uint64_t signature, bool webMercator);
    void runWantedLoad();
    void finishLoad(std::uint64_t signature, const NativeMapLoadResult& result);
    void scheduleViewport(bool atOnce);
    void flushViewport();
    void sendSelection(StepChain::Finish onFinished);
    // `rendererUnavailable`: the renderer cannot be used, rather than refusing these layers.
    void setFailure(std::optional<QString> failure, bool rendererUnavailable = true);

    std::shared_ptr<NativeMapRendererService> service_;
    std::function<void()> displayChanged_;
    std::unique_ptr<OneShotTimer> viewportTimer_;
    StepChain selections_;

    // What is kept of the current inputs.
    std::vector<std::uint64_t> layerSerials_;
    double zoom_ = 1.0;
    QPointF pan_;
    std::optional<std::uint64_t> selectedLayer_;
    std::optional<std::uint64_t> selectedFeature_;
    std::int64_t selectedFeatureId_ = -1;
    QSizeF viewportSize_;
    bool panelResizing_ = false;
    bool webMercator_ = false;

    std::optional<std::int64_t> textureId_;
    std::optional<QString> failure_;
    bool rendererUnavailable_ = true;

    // Loads run one at a time; a request made meanwhile waits, and only the newest waits.
    bool started_ = false; // the first initialize has answered
    bool loadRunning_ = false;
    // Cancels the running load's packing when a newer request comes.
    std::shared_ptr<Feedback> runningLoad_;
    std::optional<LoadRequest> wanted_;
    std::uint64_t generation_ = 0;
    std::uint64_t requestedSignature_ = 0;
    bool requestedWebMercator_ = false;
    std::optional<std::uint64_t> loadedSignature_;

    double pendingZoom_ = 1.0;
    QPointF pendingPan_;
    std::optional<QSizeF> sentSize_;

    // Expires with the state; every answer checks it first.
    std::shared_ptr<const void> alive_ = std::make_shared<char>();
};

} // namespace formloom
