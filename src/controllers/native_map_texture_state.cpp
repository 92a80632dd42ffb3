/*
 * Keeps the state behind one native map texture and drives the renderer service from the map
 * view's inputs. Each update compares the new inputs with the kept ones, then stores them; layer
 * changes become load requests, zoom, pan and size become coalesced viewport sends, and selection
 * changes go into a chain that delivers them in order. Loads run one at a time: a newer request
 * cancels the running one's packing and waits in wanted_, and finishLoad starts it. Every service
 * answer checks alive_ first, so answers arriving after destruction do nothing.
 */
#include "controllers/native_map_texture_state.h"

#include "core/hash_mix.h"

#include <QDebug>
#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace formloom {

namespace {

// Folds each value into one 64-bit running hash with hashMix; doubles go in by their bit pattern,
// so any change of bits, even 0.0 to -0.0, changes the signature, and texts go in through qHash.
class SignatureHash {
public:
    void add(std::uint64_t value) { hash_ = hashMix(hash_, value); }
    void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
    void add(const QString& text) { add(static_cast<std::uint64_t>(qHash(text))); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// Failures nobody waits for (viewport sends, selections started by a rebuild) are not shown.
void reportUnhandled(const QString& message)
{
    qWarning().noquote() << "Native map renderer:" << message;
}

bool samePoint(QPointF a, QPointF b)
{
    // Exact comparison means any pan change, however small, counts as a view change.
    return a.x() == b.x() && a.y() == b.y(); // QPointF's own == is fuzzy
}

bool sameSize(QSizeF a, QSizeF b)
{
    return a.width() == b.width() && a.height() == b.height();
}

std::optional<std::uint64_t> serialOf(const auto* object)
{
    // A null object gives no serial, so going from a selected feature to none also compares as a
    // change.
    return object ? std::optional<std::uint64_t>(object->serial()) : std::nullopt;
}

} // namespace

std::uint64_t NativeMapTextureState::layerSignature(std::span<const MapLayerSource> layers)
{
    SignatureHash hash;
    // The count goes in first, so lists that differ only in length never hash the same values in
    // the same order.
    hash.add(static_cast<std::uint64_t>(layers.size()));
    for (const MapLayerSource& layer : layers) {
        hash.add(layer.serial());
        hash.add(static_cast<std::uint64_t>(layer.visible));
        hash.add(static_cast<std::uint64_t>(layer.features.size()));
        hash.add(layer.style.strokeColor);
        hash.add(layer.style.fillColor);
        hash.add(layer.style.strokeWidth);
        hash.add(layer.style.pointSize);
        hash.add(layer.style.opacity);
        hash.add(layer.style.fillOpacity);
    }
    return hash.value();
}

NativeMapTextureState::NativeMapTextureState(std::shared_ptr<NativeMapRendererService> service,
                                             const NativeMapTextureInputs& inputs, std::function<void()> displayChanged,
                                             OneShotTimer::Factory timers)
    : service_(std::move(service)), displayChanged_(std::move(displayChanged)),
      viewportTimer_(OneShotTimer::orDefault(std::move(timers))())
{
    // takeInputs runs first so serials and viewport are kept; started_ is still false, so
    // requestLoad only stores the request in wanted_.
    takeInputs(inputs);
    // The first load waits for the texture; the rebuilds that come meanwhile replace it.
    requestLoad(inputs.layers, layerSignature(inputs.layers), inputs.useWebMercator);
    // The callbacks capture this; the weak pointer expires once the state is destroyed, so a late
    // answer returns without touching it.
    std::weak_ptr<const void> alive = alive_;
    service_->initialize(
        [this, alive](std::int64_t id) {
            if (alive.expired())
                return;
            started_ = true;
            textureId_ = id;
            if (displayChanged_)
                displayChanged_();
            // Runs the load queued by the constructor, or the newer one an update put in its
            // place, now that the texture exists.
            if (wanted_ && !loadRunning_)
                runWantedLoad();
        },
        [this, alive](const QString& message) {
            if (alive.expired())
                return;
            // Nothing was loaded; the next rebuild whose layers differ tries again.
            started_ = true;
            wanted_.reset();
            setFailure(message);
        });
}

NativeMapTextureState::~NativeMapTextureState()
{
    // Cancelling the timer keeps flushViewport from running on a destroyed object.
    viewportTimer_->cancel();
    // A view that has gone needs no stream: the packing stops and nothing is sent.
    if (runningLoad_)
        runningLoad_->cancel();
}

QString NativeMapTextureState::failureText() const
{
    if (!failure_)
        return {};
    // rendererUnavailable_ is false only for a TooLarge result, whose message then stands alone.
    return rendererUnavailable_ ? kUnavailableText + *failure_ : *failure_;
}

void NativeMapTextureState::takeInputs(const NativeMapTextureInputs& inputs)
{
    // Only serials are kept, so the borrowed layer spans may change or go after the call.
    layerSerials_.clear();
    layerSerials_.reserve(inputs.layers.size());
    for (const MapLayerSource& layer : inputs.layers)
        layerSerials_.push_back(layer.serial());
    zoom_ = inputs.zoom;
    pan_ = inputs.pan;
    selectedLayer_ = serialOf(inputs.selectedLayer);
    selectedFeature_ = serialOf(inputs.selectedFeature);
    selectedFeatureId_ = inputs.selectedFeature ? inputs.selectedFeature->id() : -1;
    viewportSize_ = inputs.viewportSize;
    panelResizing_ = inputs.panelResizing;
    webMercator_ = inputs.useWebMercator;
}

void NativeMapTextureState::update(const NativeMapTextureInputs& inputs)
{
    // Every change is measured before takeInputs overwrites the kept values; moving these lines
    // below it would make each comparison equal.
    const std::uint64_t signature = layerSignature(inputs.layers);
    const bool viewChanged = inputs.zoom != zoom_ || !samePoint(inputs.pan, pan_);
    const bool sizeChanged = !sameSize(inputs.viewportSize, viewportSize_);
    const bool selectionChanged =
        serialOf(inputs.selectedLayer) != selectedLayer_ || serialOf(inputs.selectedFeature) != selectedFeature_;
    takeInputs(inputs);

    // Compared with the last request, not the last finished load, so repeating a request already
    // running or waiting sends nothing.
    if (signature != requestedSignature_ || inputs.useWebMercator != requestedWebMercator_)
        requestLoad(inputs.layers, signature, inputs.useWebMercator);
    // A size held back while the panels were resized goes out once they are not: otherwise
    // the host would draw at the old size until the next zoom or pan.
    const bool sizeNotSent = sentSize_ && !sameSize(*sentSize_, viewportSize_);
    // Example: the size goes from 800 to 900 wide while panels resize, so it is held; a later
    // update at 900 with resizing over has sizeChanged false but sentSize_ still 800, so
    // sizeNotSent sends it.
    if (viewChanged || (!panelResizing_ && (sizeChanged || sizeNotSent)))
        scheduleViewport(false);
    if (selectionChanged)
        sendSelection([](const StepChain::Outcome& outcome) {
            if (outcome)
                reportUnhandled(*outcome);
        });
}

void NativeMapTextureState::requestLoad(std::span<const MapLayerSource> layers, std::uint64_t signature,
                                        bool webMercator)
{
    requestedSignature_ = signature;
    requestedWebMercator_ = webMercator;
    // Copies share the features, so this costs one layer record per layer.
    wanted_ =
        LoadRequest{++generation_, signature, webMercator, std::vector<MapLayerSource>(layers.begin(), layers.end())};
    // The cancelled load still ends in finishLoad, which then starts wanted_; before initialize
    // answers, the request just waits.
    if (loadRunning_)
        runningLoad_->cancel(); // its stream, once packed, would be stale
    else if (started_)
        runWantedLoad();
}

void NativeMapTextureState::runWantedLoad()
{
    // wanted_ is emptied before the call, so a request made while this load runs fills it again
    // and runs next.
    LoadRequest request = std::move(*wanted_);
    wanted_.reset();
    loadRunning_ = true;
    // Each load gets its own Feedback, which requestLoad and the destructor cancel to stop its
    // packing.
    runningLoad_ = std::make_shared<Feedback>();
    std::weak_ptr<const void> alive = alive_;
    // The signature is captured because the one in the request was moved into the service call.
    const std::uint64_t signature = request.signature;
    service_->loadLayers(
        std::move(request.layers), request.webMercator,
        [this, alive, signature](const NativeMapLoadResult& result) {
            if (!alive.expired())
                finishLoad(signature, result);
        },
        runningLoad_);
}

void NativeMapTextureState::finishLoad(std::uint64_t signature, const NativeMapLoadResult& result)
{
    loadRunning_ = false;
    runningLoad_.reset();
    switch (result.kind) {
    case NativeMapLoadResult::Kind::Loaded:
        loadedSignature_ = signature;
        // When initialize has not yet given an id, the service's own id is taken after the first
        // successful load.
        if (!textureId_ && service_->textureId()) {
            textureId_ = service_->textureId();
            if (displayChanged_)
                displayChanged_();
        }
        setFailure(std::nullopt);
        break;
    case NativeMapLoadResult::Kind::Failed:
        setFailure(result.failure);
        break;
    case NativeMapLoadResult::Kind::TooLarge:
        // The renderer works: it is the layers it cannot take, which the message says.
        setFailure(result.failure, false);
        break;
    // A superseded load changes no failure; the newer request that replaced it follows.
    case NativeMapLoadResult::Kind::Superseded:
        break;
    }
    // When a newer request waits, viewport and selection are not sent now, since its load would
    // reset them again.
    if (wanted_) {
        runWantedLoad();
        return;
    }
    // Every successful load resets the host's view and selection; these restore them.
    scheduleViewport(true);
    std::weak_ptr<const void> alive = alive_;
    // Unlike rebuild selections, a failure here is shown, unless the state has gone.
    sendSelection([this, alive](const StepChain::Outcome& outcome) {
        if (outcome && !alive.expired())
            setFailure(*outcome);
    });
}

void NativeMapTextureState::scheduleViewport(bool atOnce)
{
    // The pending values are refreshed on every call, even while the timer runs, so the send
    // carries the newest zoom and pan.
    pendingZoom_ = zoom_;
    pendingPan_ = pan_;
    if (atOnce) {
        viewportTimer_->cancel();
        flushViewport();
        return;
    }
    // A running timer is not restarted, so rebuilds send at most once per kViewportDelayMs.
    if (!viewportTimer_->isPending())
        viewportTimer_->start(kViewportDelayMs, [this]() { flushViewport(); });
}

void NativeMapTextureState::flushViewport()
{
    // The size is the current one, read now: a size change held back goes with this send.
    sentSize_ = viewportSize_;
    service_->setViewport(pendingPan_, viewportSize_, pendingZoom_, &reportUnhandled);
}

void NativeMapTextureState::sendSelection(StepChain::Finish onFinished)
{
    // The layer is found by serial among the current layers; a selected layer no longer among them
    // gives index -1.
    int layerIndex = -1;
    if (selectedLayer_) {
        const auto found = std::find(layerSerials_.begin(), layerSerials_.end(), *selectedLayer_);
        if (found != layerSerials_.end())
            layerIndex = static_cast<int>(found - layerSerials_.begin());
    }
    const std::int64_t featureId = selectedFeature_ ? selectedFeatureId_ : -1;
    // Each step starts setSelection after the previous step in selections_ has finished, so
    // selections reach the host in the order made.
    selections_.append(
        [service = service_, featureId, layerIndex](StepChain::Finish finish) {
            service->setSelection(
                featureId, layerIndex, [finish]() { finish(std::nullopt); },
                [finish](const QString& message) { finish(message); });
        },
        std::move(onFinished));
}

void NativeMapTextureState::setFailure(std::optional<QString> failure, bool rendererUnavailable)
{
    // An equal failure and flag trigger no displayChanged, which avoids redrawing for a repeated
    // message.
    if (failure == failure_ && rendererUnavailable == rendererUnavailable_)
        return;
    failure_ = std::move(failure);
    rendererUnavailable_ = rendererUnavailable;
    if (displayChanged_)
        displayChanged_();
}

} // namespace formloom
