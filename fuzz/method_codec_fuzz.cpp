// Feeds arbitrary bytes to the standard method codec's decoders: a malformed message must
// give CodecError, never a crash or an unbounded allocation, and whatever decodes must
// encode to bytes that decode to the same encoding again.
#include "platform/codec/standard_method_codec.h"

#include <cstdint>
#include <cstdlib>

using formloom::platform::CodecError;
using formloom::platform::StandardMethodCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray once = StandardMethodCodec::encodeMessage(StandardMethodCodec::decodeMessage(bytes));
        // Compared as bytes: a NaN never equals itself as a value.
        if (StandardMethodCodec::encodeMessage(StandardMethodCodec::decodeMessage(once)) != once)
            std::abort();
    } catch (const CodecError&) {
    }
    try {
        const QByteArray once = StandardMethodCodec::encodeMethodCall(StandardMethodCodec::decodeMethodCall(bytes));
        if (StandardMethodCodec::encodeMethodCall(StandardMethodCodec::decodeMethodCall(once)) != once)
            std::abort();
    } catch (const CodecError&) {
    }
    try {
        StandardMethodCodec::decodeEnvelope(bytes);
    } catch (const CodecError&) {
    }
    return 0;
}
