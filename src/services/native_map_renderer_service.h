#pragma once
// The engine's client of the host's native map renderer: it speaks the method channel
// "lumecarta/native_map" over the window's messenger and remembers the renderer's texture
// id once the host has given it. One per engine, held by the window's root; every answer
// comes later on the UI thread, and none arrives once the client has gone.
#include "core/feedback.h"
#include "models/map_compiler_models.h"
#include "platform/codec/method_call.h"
#include "platform/messenger/method_channel.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace formloom {

// How one load of layers ended.
struct NativeMapLoadResult {
    enum class Kind {
        Loaded,    // the host has swapped the layers in
        Failed,    // see `failure`; the host keeps what it had
        TooLarge,  // the layers pass what the renderer draws; `failure` says how
        Superseded // cancelled through its feedback before it was sent
    };
    Kind kind = Kind::Loaded;
    QString failure;
};

class NativeMapRendererService : public std::enable_shared_from_this<NativeMapRendererService> {
public:
    static inline const QString kChannel = QStringLiteral("lumecarta/native_map");
    static inline const QString kNoTextureMessage =
        QStringLiteral("Lumecarta native GPU renderer did not return a texture.");
    static inline const QString kNoHandlerMessage =
        QStringLiteral("No native map renderer answers on this window's channel.");

    using Failure = std::function<void(const QString& message)>;
    using LoadFinished = std::function<void(const NativeMapLoadResult& result)>;

    // A client on `messenger`, which must outlive it.
    static std::shared_ptr<NativeMapRendererService> create(platform::BinaryMessenger& messenger);
    NativeMapRendererService(const NativeMapRendererService&) = delete;
    NativeMapRendererService& operator=(const NativeMapRendererService&) = delete;

    // The texture id, absent until an initialize has succeeded; kept for the client's life.
    const std::optional<std::int64_t>& textureId() const { return textureId_; }

    // Gives the texture id: at once, inside this call, when it is known; otherwise after
    // asking the host. An answer that is absent, negative or not an integer fails with
    // kNoTextureMessage. Either callback may be empty, here and below.
    void initialize(std::function<void(std::int64_t textureId)> done, Failure failed);

    // Loads `layers` into the host: initialize, switch the host's own basemap off, pack the
    // layers (in normalised Web Mercator with `useWebMercator`) and encode the call on a
    // worker, or on this thread when the worker fails, then send them. Packing reports to
    // `feedback`; once it is cancelled, the packing stops, nothing is sent and the load ends
    // Superseded (a call already sent still reaches the host).
    void loadLayers(std::vector<MapLayerSource> layers, bool useWebMercator, LoadFinished finished,
                    std::shared_ptr<Feedback> feedback = {});

    // Sends the view (pan in logical pixels, viewport size, zoom) when the texture id is
    // known; does nothing otherwise. `failed` (when given) hears of a failed send.
    void setViewport(QPointF pan, QSizeF viewportSize, double zoom, Failure failed = {});

    // Sends the selection (-1 for none) when the texture id is known, then runs `done` once
    // the host has answered; without a texture id it runs `done` at once, inside this call.
    void setSelection(std::int64_t featureId, int layerIndex, std::function<void()> done, Failure failed);

    // The text of a failed answer: the host's message, or a sentence saying that no handler
    // answered or that the error came without a message.
    static QString failureMessage(const platform::MethodResponse& response);

private:
    explicit NativeMapRendererService(platform::BinaryMessenger& messenger);

    void packAndSend(std::shared_ptr<const std::vector<MapLayerSource>> layers, bool useWebMercator,
                     LoadFinished finished, std::shared_ptr<Feedback> feedback);
    void sendLoadData(const QByteArray& encodedCall, LoadFinished finished);

    platform::MethodChannel channel_;
    std::optional<std::int64_t> textureId_;
};

} // namespace formloom
