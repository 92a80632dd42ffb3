/*
 * Connects the renderer to the method channel. Most calls are decoded by the channel and
 * dispatched on the UI thread in HandleMethodCall. loadData is taken earlier, still encoded, by
 * TakeEncodedCall, so even its argument decoding runs on a worker. LoadData numbers each load and
 * parks its result in pendingLoads_. It then runs decoding, and the renderer's preparation when
 * offered, in a pool job. FinishLoad answers the parked result on the UI thread and applies only
 * loads newer than appliedLoad_.
 */
#include "native_map/native_map_plugin.h"

#include "core/background_worker.h"
#include "native_map/native_map_arguments.h"
#include "platform/codec/standard_method_codec.h"
#include "platform/engine/engine.h"

#include <exception>
#include <span>

namespace formloom {

namespace {

using platform::EncodableMap;
using platform::EncodableValue;

// Grids are built only after a successful read, inside the worker job, so the UI thread never
// builds them.
NativeMapReadResult decodeStream(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    NativeMapReadResult result = NativeMapStreamReader::read(std::span(data, static_cast<std::size_t>(bytes.size())));
    if (result.ok())
        result.data.buildGrids();
    return result;
}

bool isLoadData(const QString& method)
{
    return method == QLatin1String("loadData");
}

QString expectsMap(const QString& method)
{
    return method + QStringLiteral(" expects a map.");
}

} // namespace

// The registrar takes ownership of the plugin; the returned pointer is taken before the move and
// does not own it.
NativeMapPlugin* NativeMapPlugin::RegisterWithEngine(platform::Engine* engine,
                                                     const NativeMapRendererFactory& makeRenderer)
{
    if (!engine)
        return nullptr;
    platform::PluginRegistrar& registrar = engine->registrarForPlugin(kPluginName);
    auto plugin = std::make_unique<NativeMapPlugin>(registrar, makeRenderer);
    NativeMapPlugin* registered = plugin.get();
    registrar.addPlugin(std::move(plugin));
    return registered;
}

NativeMapPlugin::NativeMapPlugin(platform::PluginRegistrar& registrar, const NativeMapRendererFactory& makeRenderer)
    : registrar_(registrar)
{
    // Without a factory renderer_ stays null, and every call is answered as unavailable.
    if (makeRenderer)
        renderer_ = makeRenderer(registrar_.textureRegistrar());
    channel_ = std::make_unique<platform::MethodChannel>(registrar_.messenger(), kChannel);
    // The second handler sees raw messages first and returns whether it took the message; the
    // first handles every message it leaves.
    channel_->setMethodCallHandler(
        [this](const platform::MethodCall& call, std::unique_ptr<platform::MethodResult> result) {
            HandleMethodCall(call, std::move(result));
        },
        [this](const QByteArray& message, std::unique_ptr<platform::MethodResult>& result) {
            return TakeEncodedCall(message, result);
        });
}

NativeMapPlugin::~NativeMapPlugin()
{
    // Calls still queued on the messenger find no handler instead of a plugin that has gone.
    channel_->setMethodCallHandler({});
    // The renderer is released only after the handlers are cleared, so no new call can reach it
    // while it is destroyed.
    renderer_.reset();
}

bool NativeMapPlugin::rendererAvailable() const
{
    // A negative texture id means the renderer has no texture to show.
    return renderer_ && renderer_->textureId() >= 0 && renderer_->hasDevice();
}

void NativeMapPlugin::HandleMethodCall(const platform::MethodCall& call, std::unique_ptr<platform::MethodResult> result)
{
    if (!rendererAvailable()) {
        result->error(kUnavailableCode, kUnavailableMessage);
        return;
    }
    const QString& method = call.method;
    // map is null when the arguments are not a map; only the methods that need one check it.
    const EncodableMap* map = call.arguments.get<EncodableMap>();
    if (method == QLatin1String("initialize")) {
        result->success(EncodableValue(static_cast<std::int64_t>(renderer_->textureId())));
        renderer_->requestFrame();
    } else if (isLoadData(method)) {
        const QByteArray* bytes = call.arguments.get<QByteArray>();
        if (!bytes) {
            result->error(kInvalidDataCode, kNotBytesMessage);
            return;
        }
        // The stream is captured by value, so the pool job holds its own copy of the bytes.
        LoadData(
            [stream = *bytes]() {
                return DecodedLoad{DecodedLoad::Kind::Read, {}, decodeStream(stream)};
            },
            std::move(result));
    } else if (method == QLatin1String("setBasemapMode")) {
        if (!map) {
            result->error(kInvalidArgumentsCode, expectsMap(method));
            return;
        }
        const EncodableValue* enabled = FindArgument(*map, QStringLiteral("enabled"));
        // Anything but a boolean true switches the basemap off. Example: a missing key or the
        // string "yes" gives false.
        renderer_->setBasemapMode(enabled && enabled->is<bool>() && *enabled->get<bool>());
        result->success();
    } else if (method == QLatin1String("setViewport")) {
        if (!map) {
            result->error(kInvalidArgumentsCode, expectsMap(method));
            return;
        }
        // Missing numbers default to 0, except zoom, which defaults to 1.
        const double height = NumberArgument(*map, QStringLiteral("viewportHeight"), 0.0);
        const double width = NumberArgument(*map, QStringLiteral("viewportWidth"), 0.0);
        const double panY = NumberArgument(*map, QStringLiteral("panY"), 0.0);
        const double panX = NumberArgument(*map, QStringLiteral("panX"), 0.0);
        const double zoom = NumberArgument(*map, QStringLiteral("zoom"), 1.0);
        renderer_->setViewport(zoom, panX, panY, width, height);
        result->success();
    } else if (method == QLatin1String("setSelection")) {
        if (!map) {
            result->error(kInvalidArgumentsCode, expectsMap(method));
            return;
        }
        const std::int32_t featureId = Int32Argument(*map, QStringLiteral("featureId"), -1);
        const std::int32_t layerIndex = Int32Argument(*map, QStringLiteral("layerIndex"), -1);
        // The setter takes the layer first, then the feature, while the arguments are read the
        // other way round; both default to -1.
        renderer_->setSelection(layerIndex, featureId);
        result->success();
    } else if (method == QLatin1String("requestFrame")) {
        renderer_->requestFrame();
        result->success();
    } else {
        result->notImplemented();
    }
}

bool NativeMapPlugin::TakeEncodedCall(const QByteArray& message, std::unique_ptr<platform::MethodResult>& result)
{
    // An unavailable renderer is answered before the method name is looked at.
    if (!rendererAvailable())
        return false;
    // Only the method name is decoded here, so other methods cost the UI thread no full decode.
    const std::optional<QString> method = platform::StandardMethodCodec::decodeMethodName(message);
    if (!method || !isLoadData(*method))
        return false;
    LoadData(
        [message]() {
            platform::MethodCall call;
            // A codec error becomes a Malformed outcome, so the worker returns a value instead of
            // throwing.
            try {
                call = platform::StandardMethodCodec::decodeMethodCall(message);
            } catch (const platform::CodecError& e) {
                return DecodedLoad{DecodedLoad::Kind::Malformed, QString::fromUtf8(e.what()), {}};
            }
            const QByteArray* bytes = call.arguments.get<QByteArray>();
            if (!bytes)
                return DecodedLoad{DecodedLoad::Kind::NotBytes, {}, {}};
            return DecodedLoad{DecodedLoad::Kind::Read, {}, decodeStream(*bytes)};
        },
        std::move(result));
    return true;
}

void NativeMapPlugin::LoadData(std::function<DecodedLoad()> decode, std::unique_ptr<platform::MethodResult> result)
{
    // Ids strictly increase; each one is both the pendingLoads_ key and the order that decides
    // which stream is applied.
    const std::uint64_t load = nextLoad_++;
    pendingLoads_.emplace(load, std::move(result));
    // The renderer's own preparation runs in the same job, so the UI thread only swaps it in.
    if (NativeMapDataPreparer preparer = renderer_->dataPreparer()) {
        decode = [decode = std::move(decode), preparer = std::move(preparer)] {
            DecodedLoad decoded = decode();
            if (decoded.kind == DecodedLoad::Kind::Read && decoded.read.ok())
                decoded.prepared = preparer(std::move(decoded.read.data));
            return decoded;
        };
    }
    // The pool job holds only the message; what it decodes comes back to the UI thread, and
    // not at all once the plugin has gone.
    runOnWorkerForOwner(alive_, std::move(decode), kReaderName, [this, load](WorkerOutcome<DecodedLoad>& decoded) {
        DecodedLoad outcome;
        try {
            // take passes on whatever the job threw. Any std::exception is turned into a read
            // error, so FinishLoad answers invalid data instead of letting the exception escape.
            outcome = decoded.take();
        } catch (const std::exception&) {
            outcome.read.error = NativeMapReadError::RunsPastEnd; // no memory for it: it does not load
        }
        FinishLoad(load, std::move(outcome));
    });
}

void NativeMapPlugin::FinishLoad(std::uint64_t load, DecodedLoad decoded)
{
    const auto found = pendingLoads_.find(load);
    // A load with no parked result is dropped without further action.
    if (found == pendingLoads_.end())
        return;
    // The result is moved out and its entry erased before it is answered.
    std::unique_ptr<platform::MethodResult> result = std::move(found->second);
    pendingLoads_.erase(found);
    switch (decoded.kind) {
    case DecodedLoad::Kind::Malformed:
        result->error(platform::MethodChannel::kMalformedCall, decoded.malformed);
        return;
    case DecodedLoad::Kind::NotBytes:
        result->error(kInvalidDataCode, kNotBytesMessage);
        return;
    case DecodedLoad::Kind::Read:
        break;
    }
    // A failed read gets the invalid-data error, whatever its kind of failure.
    if (!decoded.read.ok()) {
        result->error(kInvalidDataCode, kInvalidDataMessage);
        return;
    }
    // Streams decode side by side; the one sent last wins, whichever finishes first.
    if (load > appliedLoad_) {
        appliedLoad_ = load;
        // Data the preparer produced is swapped in as it is; otherwise the raw read data goes to
        // the renderer.
        if (decoded.prepared)
            renderer_->replacePrepared(std::move(decoded.prepared));
        else
            renderer_->replaceData(std::move(decoded.read.data));
    }
    // A load that a newer one superseded still succeeds, so every caller gets an answer.
    result->success(EncodableValue(true));
}

} // namespace formloom
