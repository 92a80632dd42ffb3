#pragma once
// The host's native map plugin, one per engine: it owns the engine's map renderer and serves
// the method channel "lumecarta/native_map" for the application's renderer client. It is
// kept by its engine's registrar and destroyed with the engine, before the engine's texture
// registry and messenger; a decode or reply that finishes after that touches nothing.
#include "native_map/native_map_renderer_interface.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/messenger/method_channel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace formloom::platform {
class Engine;
} // namespace formloom::platform

namespace formloom {

class NativeMapPlugin final : public platform::Plugin {
public:
    static inline const QString kPluginName = QStringLiteral("LumecartaNativeMap");
    static inline const QString kChannel = QStringLiteral("lumecarta/native_map");
    // Debug name of the pool job that decodes a stream.
    static inline const QString kReaderName = QStringLiteral("Lumecarta native map reader");

    static inline const QString kUnavailableCode = QStringLiteral("NATIVE_RENDERER_UNAVAILABLE");
    static inline const QString kUnavailableMessage =
        QStringLiteral("Windows GPU map renderer could not be initialized.");
    static inline const QString kInvalidDataCode = QStringLiteral("INVALID_DATA");
    static inline const QString kNotBytesMessage = QStringLiteral("loadData expects a byte array.");
    static inline const QString kInvalidDataMessage = QStringLiteral("Lumecarta native map data is invalid.");
    static inline const QString kInvalidArgumentsCode = QStringLiteral("INVALID_ARGUMENTS");

    // Does nothing for a null engine; otherwise puts a plugin, with the renderer `makeRenderer`
    // gives (none when it is empty), on the engine and returns it. The engine keeps it.
    static NativeMapPlugin* RegisterWithEngine(platform::Engine* engine, const NativeMapRendererFactory& makeRenderer);

    // Sets up the renderer and the channel on the registrar's engine.
    NativeMapPlugin(platform::PluginRegistrar& registrar, const NativeMapRendererFactory& makeRenderer);
    // Takes the channel's handler away, then destroys the renderer; loads still being decoded
    // are dropped unanswered.
    ~NativeMapPlugin() override;
    NativeMapPlugin(const NativeMapPlugin&) = delete;
    NativeMapPlugin& operator=(const NativeMapPlugin&) = delete;

    // Answers one call of the channel exactly once (now, or for loadData once the stream has
    // been decoded on the pool and swapped in).
    void HandleMethodCall(const platform::MethodCall& call, std::unique_ptr<platform::MethodResult> result);

    // The renderer, or nullptr when none was made.
    NativeMapRendererInterface* renderer() const { return renderer_.get(); }
    // How many loadData calls are being decoded and not yet answered.
    std::size_t loadsInFlight() const { return pendingLoads_.size(); }

private:
    // What the pool made of one loadData call.
    struct DecodedLoad {
        enum class Kind { Read, NotBytes, Malformed };
        Kind kind = Kind::Read;
        QString malformed; // why the call did not decode
        NativeMapReadResult read;
        // The renderer's data built from read.data on the pool (which it then no longer holds),
        // or null when the renderer builds nothing ahead.
        std::shared_ptr<NativeMapPreparedData> prepared;
    };

    bool rendererAvailable() const;
    // Takes a loadData call before it is decoded, so the whole message, stream included, is
    // decoded on the pool; every other call is left to HandleMethodCall.
    bool TakeEncodedCall(const QByteArray& message, std::unique_ptr<platform::MethodResult>& result);
    void LoadData(std::function<DecodedLoad()> decode, std::unique_ptr<platform::MethodResult> result);
    void FinishLoad(std::uint64_t load, DecodedLoad decoded);

    platform::PluginRegistrar& registrar_;
    std::unique_ptr<platform::MethodChannel> channel_;
    std::unique_ptr<NativeMapRendererInterface> renderer_;
    std::map<std::uint64_t, std::unique_ptr<platform::MethodResult>> pendingLoads_;
    std::uint64_t nextLoad_ = 1;
    // The newest load swapped in; an older one that finishes decoding later is not.
    std::uint64_t appliedLoad_ = 0;
    // Expires with the plugin; decodes that finish later are dropped.
    std::shared_ptr<const void> alive_ = std::make_shared<char>();
};

} // namespace formloom
