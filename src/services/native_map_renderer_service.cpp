/*
 * A client of the host's native map renderer that turns each request into a call on its method
 * channel and reports the host's answer through the caller's callbacks. initialize caches the
 * texture id, and setViewport and setSelection send only once that id is known. loadLayers chains
 * initialize, switching the host basemap off, packing and encoding the layers on a worker, and the
 * loadData call, each step starting from the previous step's answer. Every answer callback holds a
 * weak pointer to the service and does nothing once the service is gone.
 */
#include "services/native_map_renderer_service.h"

#include "core/background_worker.h"
#include "core/failure_text.h"
#include "core/progress_range.h"
#include "platform/codec/standard_method_codec.h"
#include "services/native_map_stream_writer.h"

#include <exception>
#include <limits>

namespace formloom {

namespace {

using platform::EncodableMap;
using platform::EncodableValue;
using platform::MethodResponse;

// An integer as the channel's standard encoding sends one: 32 bits when it fits.
EncodableValue integerValue(std::int64_t value)
{
    // The standard encoding distinguishes 32- and 64-bit integers, so 5 goes as int32 while
    // 2147483648 (2^31) exceeds the range and goes as int64.
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return EncodableValue(static_cast<std::int32_t>(value));
    return EncodableValue(value);
}

} // namespace

std::shared_ptr<NativeMapRendererService> NativeMapRendererService::create(platform::BinaryMessenger& messenger)
{
    // The constructor is private, so std::make_shared cannot reach it; the service must still live
    // in a shared_ptr, because weak_from_this in every callback depends on that.
    return std::shared_ptr<NativeMapRendererService>(new NativeMapRendererService(messenger));
}

NativeMapRendererService::NativeMapRendererService(platform::BinaryMessenger& messenger) : channel_(messenger, kChannel)
{}

QString NativeMapRendererService::failureMessage(const MethodResponse& response)
{
    // A missing handler is checked first, so it is reported as such even when the response also
    // carries text; otherwise the host's message wins over its bare code.
    if (response.isNotImplemented())
        return kNoHandlerMessage;
    if (!response.errorMessage.isEmpty())
        return response.errorMessage;
    if (response.errorCode.isEmpty())
        return QStringLiteral("The native map renderer reported an error without a code or a message.");
    return QStringLiteral("The native map renderer reported the error %1 without a message.").arg(response.errorCode);
}

void NativeMapRendererService::initialize(std::function<void(std::int64_t)> done, Failure failed)
{
    // A cached id answers synchronously, and no call reaches the host.
    if (textureId_) {
        if (done)
            done(*textureId_);
        return;
    }
    // Calls that overlap each ask the host; it gives every one the same id.
    channel_.invokeMethod(
        QStringLiteral("initialize"), EncodableValue(),
        [self = weak_from_this(), done = std::move(done), failed = std::move(failed)](const MethodResponse& response) {
            const auto me = self.lock();
            if (!me)
                return;
            if (!response.isSuccess()) {
                if (failed)
                    failed(failureMessage(response));
                return;
            }
            const std::optional<std::int64_t> id = response.value.integer();
            // An integer() that yields nothing covers both an absent answer and a non-integer one.
            if (!id || *id < 0) {
                if (failed)
                    failed(kNoTextureMessage);
                return;
            }
            // Overlapping initialize calls each store the id here, which is harmless because the
            // host hands out one id.
            me->textureId_ = *id;
            if (done)
                done(*id);
        });
}

void NativeMapRendererService::loadLayers(std::vector<MapLayerSource> layers, bool useWebMercator,
                                          LoadFinished finished, std::shared_ptr<Feedback> feedback)
{
    // One snapshot for the worker and a retry alike; copying a layer shares its features.
    auto snapshot = std::make_shared<const std::vector<MapLayerSource>>(std::move(layers));
    // One failure path serves both the initialize failure and the setBasemapMode failure, and is
    // copied into each lambda that may need it.
    auto fail = [finished](const QString& message) { finished({NativeMapLoadResult::Kind::Failed, message}); };
    initialize(
        [self = weak_from_this(), snapshot, useWebMercator, finished, feedback, fail](std::int64_t) {
            const auto me = self.lock();
            if (!me)
                return;
            me->channel_.invokeMethod(
                QStringLiteral("setBasemapMode"), EncodableMap{{QStringLiteral("enabled"), false}},
                [self, snapshot, useWebMercator, finished, feedback, fail](const MethodResponse& response) {
                    const auto me = self.lock();
                    if (!me)
                        return;
                    if (!response.isSuccess()) {
                        fail(failureMessage(response));
                        return;
                    }
                    // Packing starts only after the host confirmed the basemap is off, so layers
                    // never arrive while the host basemap is still on.
                    me->packAndSend(snapshot, useWebMercator, finished, feedback);
                });
        },
        fail);
}

void NativeMapRendererService::packAndSend(std::shared_ptr<const std::vector<MapLayerSource>> layers,
                                           bool useWebMercator, LoadFinished finished,
                                           std::shared_ptr<Feedback> feedback)
{
    // The call is encoded where the layers are packed: the stream is copied into the message
    // there, not on the UI thread.
    auto pack = [layers, useWebMercator, feedback]() {
        // Packing and encoding both run on the worker, so the large stream is copied into the
        // message off the UI thread.
        const QByteArray stream =
            NativeMapStreamWriter::packLayers(*layers, useWebMercator, ProgressRange(feedback.get()));
        return platform::StandardMethodCodec::encodeMethodCall({QStringLiteral("loadData"), EncodableValue(stream)});
    };
    const auto canceled = [feedback]() { return feedback && feedback->isCanceled(); };
    // pack is captured again by the completion so the same snapshot can be repacked on this thread
    // if the worker did not produce a result.
    runOnWorkerForOwner(weak_from_this(), pack, QString::fromLatin1(NativeMapStreamWriter::kWorkerName),
                        [this, pack, canceled, finished](WorkerOutcome<QByteArray>& packed) {
                            QByteArray call;
                            try {
                                // take rethrows whatever the worker threw, which is why the
                                // catches below sort the outcome.
                                call = packed.take();
                            } catch (const NativeMapTooLargeError& tooLarge) {
                                // Packing again would refuse the same layers.
                                finished({NativeMapLoadResult::Kind::TooLarge, tooLarge.message()});
                                return;
                            } catch (...) {
                                // Whatever else stopped the worker, the layers are packed again here.
                                try {
                                    // A cancelled load skips the retry; call stays empty and the
                                    // check below reports Superseded.
                                    if (!canceled())
                                        call = pack();
                                } catch (const std::exception& e) {
                                    // If packing throws after cancellation, the error is swallowed
                                    // and the load still ends Superseded.
                                    if (!canceled()) {
                                        finished({NativeMapLoadResult::Kind::Failed, failureText(e, QStringLiteral("draw the map"))});
                                        return;
                                    }
                                }
                            }
                            if (canceled()) {
                                finished({NativeMapLoadResult::Kind::Superseded, {}});
                                return;
                            }
                            // The call is already encoded, so sendLoadData forwards its bytes
                            // without encoding them again.
                            sendLoadData(call, finished);
                        });
}

void NativeMapRendererService::sendLoadData(const QByteArray& encodedCall, LoadFinished finished)
{
    channel_.invokeEncodedMethod(encodedCall, [self = weak_from_this(), finished](const MethodResponse& response) {
        // An answer arriving after the service is gone is dropped, and finished is never called.
        if (!self.lock())
            return;
        if (response.isSuccess())
            finished({NativeMapLoadResult::Kind::Loaded, {}});
        else
            finished({NativeMapLoadResult::Kind::Failed, failureMessage(response)});
    });
}

void NativeMapRendererService::setViewport(QPointF pan, QSizeF viewportSize, double zoom, Failure failed)
{
    // Before initialize succeeds, the viewport is dropped silently and `failed` is not called.
    if (!textureId_)
        return;
    const EncodableMap viewport{{QStringLiteral("zoom"), zoom},
                                {QStringLiteral("panX"), pan.x()},
                                {QStringLiteral("panY"), pan.y()},
                                {QStringLiteral("viewportWidth"), viewportSize.width()},
                                {QStringLiteral("viewportHeight"), viewportSize.height()}};
    platform::MethodResponseCallback onResponse;
    // Without `failed`, onResponse stays empty, so the host's answer is ignored.
    if (failed) {
        onResponse = [self = weak_from_this(), failed = std::move(failed)](const MethodResponse& response) {
            if (self.lock() && !response.isSuccess())
                failed(failureMessage(response));
        };
    }
    channel_.invokeMethod(QStringLiteral("setViewport"), viewport, std::move(onResponse));
}

void NativeMapRendererService::setSelection(std::int64_t featureId, int layerIndex, std::function<void()> done,
                                            Failure failed)
{
    // Running `done` at once lets callers chain on selection even when no renderer exists yet.
    if (!textureId_) {
        if (done)
            done();
        return;
    }
    // A selection of -1 (none) fits in 32 bits and goes as int32, as do small ids.
    const EncodableMap selection{{QStringLiteral("layerIndex"), layerIndex},
                                 {QStringLiteral("featureId"), integerValue(featureId)}};
    channel_.invokeMethod(
        QStringLiteral("setSelection"), selection,
        [self = weak_from_this(), done = std::move(done), failed = std::move(failed)](const MethodResponse& response) {
            if (!self.lock())
                return;
            if (response.isSuccess()) {
                if (done)
                    done();
            } else if (failed) {
                failed(failureMessage(response));
            }
        });
}

} // namespace formloom
