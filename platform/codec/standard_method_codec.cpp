/*
 * Turns EncodableValue trees, method calls and reply envelopes into the standard binary form and
 * back. Writer appends a type byte, then any size and alignment padding, then little-endian data,
 * visiting the value's variant to pick the overload. Reader walks the same layout through a cursor
 * into the caller's bytes, checking each read against what is left. The public functions chain
 * these: a call is a name value then an argument value, and an envelope is a kind byte then one or
 * three values. Every decode except the method-name peek must consume the bytes exactly.
 */
#include "platform/codec/standard_method_codec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace formloom::platform {

namespace {

// One byte per value names its type; code 5 is not used by this file, so the Reader's default
// branch refuses it.
enum TypeCode : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

// Sizes below 254 take one byte; 254 announces a 16-bit size, 255 a 32-bit one.
constexpr uint8_t kSize16 = 254;
constexpr uint8_t kSize32 = 255;

// First byte of a reply envelope; decodeEnvelope refuses any other value.
constexpr uint8_t kEnvelopeSuccess = 0;
constexpr uint8_t kEnvelopeError = 1;

// Builds one message in `bytes`; the padding written by align depends on everything appended
// before it, so one Writer serves one whole message.
class Writer {
public:
    QByteArray bytes;

    void byte(uint8_t value) { bytes.append(static_cast<char>(value)); }

    template <class T>
    void scalar(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof(T));
    }

    // Typed data starts at a multiple of its element size, counted from the message start.
    void align(qsizetype alignment)
    {
        while (bytes.size() % alignment != 0)
            byte(0);
    }

    // Example: 253 takes one byte; 300 takes three, 254 then 0x2C 0x01; 70000 takes five, 255 then
    // four bytes.
    void size(std::size_t count)
    {
        if (count < kSize16) {
            byte(static_cast<uint8_t>(count));
        } else if (count <= std::numeric_limits<uint16_t>::max()) {
            byte(kSize16);
            scalar(static_cast<uint16_t>(count));
        } else if (count <= std::numeric_limits<uint32_t>::max()) {
            byte(kSize32);
            scalar(static_cast<uint32_t>(count));
        } else {
            throw CodecError("A value is too large for the standard method encoding.");
        }
    }

    // The size goes before the padding, so the element data starts aligned. Example: four int32
    // values written right after their code and one-byte size at offset 2 get two zero bytes,
    // starting at offset 4.
    template <class T>
    void typedList(uint8_t code, const std::vector<T>& values)
    {
        byte(code);
        size(values.size());
        align(sizeof(T));
        for (T value : values)
            scalar(value);
    }

    // std::visit calls the write overload matching the variant's active member.
    void value(const EncodableValue& value)
    {
        std::visit([this](const auto& v) { write(v); }, value.storage());
    }

private:
    void write(std::monostate) { byte(kNull); }
    void write(bool v) { byte(v ? kTrue : kFalse); }
    void write(int32_t v)
    {
        byte(kInt32);
        scalar(v);
    }
    void write(int64_t v)
    {
        byte(kInt64);
        scalar(v);
    }
    void write(double v)
    {
        byte(kFloat64);
        // A double is padded to a multiple of 8 from the message start. Example: at offset 1 after
        // its code, seven zero bytes are added, so a lone double message takes 16 bytes.
        align(8);
        scalar(v);
    }
    // The size is the number of UTF-8 bytes, not of QString characters.
    void write(const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        byte(kString);
        size(static_cast<std::size_t>(utf8.size()));
        bytes.append(utf8);
    }
    void write(const QByteArray& v)
    {
        byte(kUint8List);
        size(static_cast<std::size_t>(v.size()));
        bytes.append(v);
    }
    void write(const std::vector<int32_t>& v) { typedList(kInt32List, v); }
    void write(const std::vector<int64_t>& v) { typedList(kInt64List, v); }
    void write(const std::vector<float>& v) { typedList(kFloat32List, v); }
    void write(const std::vector<double>& v) { typedList(kFloat64List, v); }
    void write(const EncodableList& v)
    {
        byte(kList);
        size(v.size());
        for (const EncodableValue& element : v)
            value(element);
    }
    // Each entry is written as a key value followed by its element value, in the order entries()
    // gives.
    void write(const EncodableMap& v)
    {
        byte(kMap);
        size(v.size());
        for (const auto& [key, element] : v.entries()) {
            value(key);
            value(element);
        }
    }
};

// Holds a raw pointer into the QByteArray passed in, so those bytes must stay alive and unchanged
// while the Reader is used.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.constData())), size_(static_cast<std::size_t>(bytes.size()))
    {}

    bool atEnd() const { return position_ == size_; }
    std::size_t remaining() const { return size_ - position_; }

    uint8_t byte()
    {
        need(1);
        return data_[position_++];
    }

    template <class T>
    T scalar()
    {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(data_ + position_);
        position_ += sizeof(T);
        return value;
    }

    void align(std::size_t alignment)
    {
        // Mirrors Writer::align: at position 1 with alignment 8 the padding is (8 - 1) % 8 = 7,
        // and at position 8 it is (8 - 0) % 8 = 0.
        const std::size_t padding = (alignment - position_ % alignment) % alignment;
        need(padding);
        position_ += padding;
    }

    std::size_t size()
    {
        // Anything that is neither below 254 nor 254 is 255, which announces a 32-bit size.
        const uint8_t first = byte();
        if (first < kSize16)
            return first;
        if (first == kSize16)
            return scalar<uint16_t>();
        return scalar<uint32_t>();
    }

    QString text(std::size_t length)
    {
        // need runs before decoding, so a length longer than the rest of the message fails with
        // CodecError and never reads past the end.
        need(length);
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString result = decoder(QByteArrayView(data_ + position_, static_cast<qsizetype>(length)));
        if (decoder.hasError())
            fail("a text is not valid UTF-8");
        position_ += length;
        return result;
    }

    // `depth` counts the lists and maps that enclose this value; nest refuses a new one once
    // kMaxNesting are open, which bounds the recursion on hostile input.
    EncodableValue value(int depth = 0)
    {
        const uint8_t code = byte();
        switch (code) {
        case kNull:
            return {};
        case kTrue:
            return true;
        case kFalse:
            return false;
        case kInt32:
            return scalar<int32_t>();
        case kInt64:
            return scalar<int64_t>();
        case kFloat64:
            align(8);
            return scalar<double>();
        case kString:
            return text(size());
        case kUint8List: {
            // The bytes are copied out of the message into a QByteArray of their own.
            const std::size_t length = size();
            need(length);
            QByteArray bytes(reinterpret_cast<const char*>(data_ + position_), static_cast<qsizetype>(length));
            position_ += length;
            return bytes;
        }
        case kInt32List:
            return typedList<int32_t>();
        case kInt64List:
            return typedList<int64_t>();
        case kFloat32List:
            return typedList<float>();
        case kFloat64List:
            return typedList<double>();
        case kList: {
            nest(depth);
            // The guard below runs before reserve, so a forged count cannot make it ask for more
            // memory than the message could fill.
            const std::size_t count = size();
            // Every element takes at least one byte.
            if (count > remaining())
                fail("a list announces more elements than the message holds");
            EncodableList list;
            list.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case kMap: {
            nest(depth);
            const std::size_t count = size();
            // Every entry takes at least two bytes.
            if (count > remaining() / 2)
                fail("a map announces more entries than the message holds");
            EncodableMap map;
            map.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                // Key and element are read in that order, matching the Writer. appendUnchecked
                // adds the entry as read.
                EncodableValue key = value(depth + 1);
                EncodableValue element = value(depth + 1);
                map.appendUnchecked(std::move(key), std::move(element));
            }
            return map;
        }
        default:
            // fail is [[noreturn]], so the switch has no path that falls out without a value.
            fail("unknown value type " + std::to_string(code));
        }
    }

    [[noreturn]] static void fail(const std::string& what) { throw CodecError("Malformed message: " + what + "."); }

private:
    void need(std::size_t count) const
    {
        if (count > remaining())
            fail("it ends in the middle of a value");
    }

    static void nest(int depth)
    {
        if (depth >= StandardMethodCodec::kMaxNesting)
            fail("lists and maps are nested too deeply");
    }

    template <class T>
    std::vector<T> typedList()
    {
        const std::size_t count = size();
        align(sizeof(T));
        // Alignment comes before the bounds check, so the padding is not counted as element space.
        // Dividing remaining() instead of multiplying count keeps the check free of overflow.
        if (count > remaining() / sizeof(T))
            fail("a typed list announces more elements than the message holds");
        std::vector<T> values(count);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = qFromLittleEndian<T>(data_ + position_ + i * sizeof(T));
        position_ += count * sizeof(T);
        return values;
    }

    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Used after a full decode to refuse trailing bytes.
void expectEnd(const Reader& reader)
{
    if (!reader.atEnd())
        Reader::fail("bytes follow the end of the message");
}

} // namespace

QByteArray StandardMethodCodec::encodeMessage(const EncodableValue& value)
{
    Writer writer;
    writer.value(value);
    return writer.bytes;
}

// Throws CodecError for truncated input, an unknown type, too deep nesting, bad UTF-8 or trailing
// bytes.
EncodableValue StandardMethodCodec::decodeMessage(const QByteArray& bytes)
{
    Reader reader(bytes);
    EncodableValue value = reader.value();
    expectEnd(reader);
    return value;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    Writer writer;
    writer.value(call.method);
    writer.value(call.arguments);
    return writer.bytes;
}

// The arguments are read only after the name proved to be a text.
MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    Reader reader(bytes);
    EncodableValue method = reader.value();
    const QString* name = method.get<QString>();
    if (!name)
        Reader::fail("the method name is not a text");
    MethodCall call{*name, reader.value()};
    expectEnd(reader);
    return call;
}

// Reads only the leading text and ignores what follows, so a call whose arguments are malformed
// still yields its name. Any CodecError here becomes nullopt instead of propagating.
std::optional<QString> StandardMethodCodec::decodeMethodName(const QByteArray& bytes)
{
    try {
        Reader reader(bytes);
        if (reader.byte() != kString)
            return std::nullopt;
        const std::size_t length = reader.size();
        return reader.text(length);
    } catch (const CodecError&) {
        return std::nullopt;
    }
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result)
{
    Writer writer;
    writer.byte(kEnvelopeSuccess);
    writer.value(result);
    return writer.bytes;
}

// The null details are still written, because decodeEnvelope reads exactly three values after the
// kind byte.
QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString& code, const QString& message)
{
    Writer writer;
    writer.byte(kEnvelopeError);
    writer.value(code);
    writer.value(message);
    writer.value(EncodableValue());
    return writer.bytes;
}

// A non-empty envelope is either success or error; anything else throws CodecError.
MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MethodResponse::notImplemented();
    Reader reader(bytes);
    const uint8_t kind = reader.byte();
    if (kind == kEnvelopeSuccess) {
        EncodableValue result = reader.value();
        expectEnd(reader);
        return MethodResponse::success(std::move(result));
    }
    if (kind != kEnvelopeError)
        Reader::fail("unknown reply kind " + std::to_string(kind));
    // All three values and the end check come before the type checks, so a truncated envelope
    // fails as truncated.
    const EncodableValue code = reader.value();
    const EncodableValue message = reader.value();
    reader.value(); // details: this system's errors carry none, and any sent are dropped
    expectEnd(reader);
    const QString* codeText = code.get<QString>();
    if (!codeText)
        Reader::fail("the error code is not a text");
    // A null message is accepted and becomes an empty QString; any other non-text message is
    // refused.
    if (!message.isNull() && !message.is<QString>())
        Reader::fail("the error message is not a text");
    const QString* messageText = message.get<QString>();
    return MethodResponse::error(*codeText, messageText ? *messageText : QString());
}

} // namespace formloom::platform
