/*
 * Turns the byte messenger into method calls. Outgoing calls are encoded with the standard codec,
 * and their reply envelopes are decoded into a response. Incoming messages are decoded into calls
 * and handed to a handler together with a MethodResult that encodes its answer. Codec failures and
 * handler exceptions become error answers with this layer's codes.
 */
#include "platform/messenger/method_channel.h"

#include "platform/codec/standard_method_codec.h"

#include <exception>

namespace formloom::platform {

void MethodResult::answer(const QByteArray& envelope)
{
    // A second answer through the same object stops here. Copies of the reply held by other
    // objects are stopped by the messenger's shared once-only flag.
    if (answered_)
        return;
    answered_ = true;
    reply_(envelope);
}

void MethodResult::success(const EncodableValue& result)
{
    answer(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const QString& code, const QString& message)
{
    answer(StandardMethodCodec::encodeErrorEnvelope(code, message));
}

void MethodResult::notImplemented()
{
    // The messenger gives the same empty envelope for a channel without a handler, so the caller
    // cannot tell the two cases apart.
    answer(QByteArray());
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name) : messenger_(messenger), name_(std::move(name))
{}

void MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments,
                                 MethodResponseCallback onResponse) const
{
    invokeEncodedMethod(StandardMethodCodec::encodeMethodCall({method, arguments}), std::move(onResponse));
}

void MethodChannel::invokeEncodedMethod(QByteArray message, MethodResponseCallback onResponse) const
{
    BinaryReply onReply;
    // Without a callback, an empty reply is passed on, and the messenger then queues nothing back
    // when the call is answered.
    if (onResponse) {
        onReply = [onResponse = std::move(onResponse)](const QByteArray& reply) {
            MethodResponse response;
            try {
                response = StandardMethodCodec::decodeEnvelope(reply);
            } catch (const CodecError& e) {
                response = MethodResponse::error(kMalformedReply, QString::fromUtf8(e.what()));
            }
            onResponse(response);
        };
    }
    messenger_.send(name_, std::move(message), std::move(onReply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    setMethodCallHandler(std::move(handler), {});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler, EncodedCallHandler takesEncoded) const
{
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    messenger_.setMessageHandler(name_, [handler = std::move(handler), takesEncoded = std::move(takesEncoded)](
                                            const QByteArray& message, BinaryReply reply) {
        if (takesEncoded) {
            // The result holds a copy of the reply. When the encoded handler declines the call,
            // this object is destroyed unanswered and the call goes on to normal decoding.
            auto result = std::make_unique<MethodResult>(reply);
            if (takesEncoded(message, result))
                return;
        }
        MethodCall call;
        try {
            call = StandardMethodCodec::decodeMethodCall(message);
        } catch (const CodecError& e) {
            MethodResult(std::move(reply)).error(kMalformedCall, QString::fromUtf8(e.what()));
            return;
        }
        // The messenger's reply takes only its first answer, so a handler that throws after
        // answering keeps its answer, and one that throws before gets an error.
        auto result = std::make_unique<MethodResult>(reply);
        try {
            handler(call, std::move(result));
        } catch (const std::exception& e) {
            MethodResult(reply).error(kMethodFailed, QString::fromUtf8(e.what()));
        }
    });
}

} // namespace formloom::platform
