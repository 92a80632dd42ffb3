#pragma once
// A named channel of method calls over a window's messenger, with the standard method
// encoding. Both ends use it: the application calls methods, a plugin handles them.
#include "platform/codec/method_call.h"
#include "platform/messenger/binary_messenger.h"

#include <functional>
#include <memory>

namespace formloom::platform {

// The answer to one incoming call. The first answer counts; later ones are ignored.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

    // Answers with a result (null when none is given).
    void success(const EncodableValue& result = EncodableValue());
    // Answers with an error carrying a code and a message and no details.
    void error(const QString& code, const QString& message);
    // Answers that the channel does not know the method.
    void notImplemented();
    // True once an answer has been given.
    bool answered() const { return answered_; }

private:
    void answer(const QByteArray& envelope);

    BinaryReply reply_;
    bool answered_ = false;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
// Sees a call before it is decoded; returns true when it takes the call, and with `result`
// the duty to answer it, for itself (to decode large arguments off the UI thread).
using EncodedCallHandler = std::function<bool(const QByteArray& message, std::unique_ptr<MethodResult>& result)>;
using MethodResponseCallback = std::function<void(const MethodResponse& response)>;

class MethodChannel {
public:
    // Error codes of this layer, for calls or replies that cannot be decoded and for
    // handlers that fail.
    static inline const QString kMalformedCall = QStringLiteral("MALFORMED_CALL");
    static inline const QString kMalformedReply = QStringLiteral("MALFORMED_REPLY");
    static inline const QString kMethodFailed = QStringLiteral("METHOD_FAILED");

    // The messenger must outlive the channel.
    MethodChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const { return name_; }

    // Calls `method`; `onResponse` runs later on the UI thread with the success, the error
    // or "not implemented" (also when no handler is set on the channel).
    void invokeMethod(const QString& method, const EncodableValue& arguments = EncodableValue(),
                      MethodResponseCallback onResponse = {}) const;
    // Sends a call that StandardMethodCodec::encodeMethodCall has encoded (on a worker, for
    // large arguments); answered as invokeMethod is.
    void invokeEncodedMethod(QByteArray encodedCall, MethodResponseCallback onResponse = {}) const;

    // Sets the handler of incoming calls (an empty one removes it). A call that cannot be
    // decoded is answered with a MALFORMED_CALL error and never reaches the handler; a handler
    // that throws is answered with METHOD_FAILED.
    void setMethodCallHandler(MethodCallHandler handler) const;
    // The same, with `takesEncoded` asked first about every call that arrives; the calls it
    // does not take go to `handler`.
    void setMethodCallHandler(MethodCallHandler handler, EncodedCallHandler takesEncoded) const;

private:
    BinaryMessenger& messenger_;
    QString name_;
};

} // namespace formloom::platform
