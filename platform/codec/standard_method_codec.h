#pragma once
// The engine's standard method encoding: a compact little-endian binary form of
// EncodableValue, of method calls (method name, then arguments) and of reply envelopes
// (0 and the result, or 1 and the error's code, message and details).
#include "platform/codec/encodable_value.h"
#include "platform/codec/method_call.h"

#include <QByteArray>

#include <optional>
#include <stdexcept>

namespace formloom::platform {

// Raised when bytes are not a well-formed message; the text says what is wrong.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StandardMethodCodec {
public:
    // Lists and maps nested deeper than this are refused by the decoder.
    static constexpr int kMaxNesting = 128;

    // The bytes of one value.
    static QByteArray encodeMessage(const EncodableValue& value);
    // The value in `bytes`; throws CodecError when they are malformed or carry anything after it.
    static EncodableValue decodeMessage(const QByteArray& bytes);

    // The bytes of a method call.
    static QByteArray encodeMethodCall(const MethodCall& call);
    // The method call in `bytes`; throws CodecError when malformed or when the name is not a text.
    static MethodCall decodeMethodCall(const QByteArray& bytes);
    // The method name of the call in `bytes`, read without decoding the arguments; nullopt
    // when the call does not start with a well-formed text.
    static std::optional<QString> decodeMethodName(const QByteArray& bytes);

    // The bytes of a successful reply carrying `result`.
    static QByteArray encodeSuccessEnvelope(const EncodableValue& result);
    // The bytes of an error reply (the details are always null).
    static QByteArray encodeErrorEnvelope(const QString& code, const QString& message);
    // The reply in `bytes`: an empty reply means the method is not implemented. Throws
    // CodecError when the envelope is malformed.
    static MethodResponse decodeEnvelope(const QByteArray& bytes);
};

} // namespace formloom::platform
