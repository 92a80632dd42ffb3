#include "core/json_reader.h"

#include "core/number_format.h"

#include <QStringDecoder>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <string>
#include <string_view>

namespace formloom {

namespace {

// Nesting depth of the brackets outside strings; stops early once over the limit.
bool nestingWithinLimit(QByteArrayView bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        if (inString) {
            stepInJsonString(c, inString, escaped);
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the four hexadecimal digits at `at`, or -1.
int hex4(QByteArrayView bytes, qsizetype at)
{
    if (at + 4 > bytes.size())
        return -1;
    const char* const end = bytes.data() + at + 4;
    unsigned value = 0;
    const auto result = std::from_chars(bytes.data() + at, end, value, 16);
    return result.ec == std::errc() && result.ptr == end ? static_cast<int>(value) : -1;
}

// The offset of the backslash of the first "\u" escape in a string that names half of a
// surrogate pair without the other half right after it, or -1.
qsizetype loneSurrogateEscape(QByteArrayView bytes)
{
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        if (i + 1 < bytes.size() && bytes[i + 1] == 'u') {
            const int unit = hex4(bytes, i + 2);
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return i;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const bool paired = i + 7 < bytes.size() && bytes[i + 6] == '\\' && bytes[i + 7] == 'u' &&
                                    hex4(bytes, i + 8) >= 0xDC00 && hex4(bytes, i + 8) <= 0xDFFF;
                if (!paired)
                    return i;
                i += 6;
            }
        }
        ++i; // the escaped character
    }
    return -1;
}

// For a JSON number outside the range of doubles: whether it is too large (rather than
// too small), judged by the decimal exponent of its first significant digit.
bool isHugeMagnitude(std::string_view text)
{
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    bool seen = false;
    std::int64_t leadExponent = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (seen || text[i] != '0') {
            if (seen)
                ++leadExponent;
            seen = true;
        }
    }
    if (i < text.size() && text[i] == '.') {
        std::int64_t zeros = 0;
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            if (seen)
                continue;
            if (text[i] == '0') {
                ++zeros;
            } else {
                seen = true;
                leadExponent = -(zeros + 1);
            }
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        std::int64_t exponent = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000);
        leadExponent += negative ? -exponent : exponent;
    }
    return seen && leadExponent > 0;
}

// Builds the document like RapidJSON's own handler, but converts numbers itself: the
// library's full-precision conversion reads out of bounds on some long numbers, so the
// reader hands over each number's text and std::from_chars (exact, locale-free) converts it.
class DocumentBuilder {
public:
    explicit DocumentBuilder(rapidjson::Document& document) : document_(document) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool b) { return document_.Bool(b); }
    bool Int(int i) { return document_.Int(i); }
    bool Uint(unsigned i) { return document_.Uint(i); }
    bool Int64(std::int64_t i) { return document_.Int64(i); }
    bool Uint64(std::uint64_t i) { return document_.Uint64(i); }
    bool Double(double d) { return document_.Double(d); }
    bool String(const char* str, rapidjson::SizeType length, bool copy)
    {
        return acceptText(str, length) && document_.String(str, length, copy);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool copy)
    {
        return acceptText(str, length) && document_.Key(str, length, copy);
    }
    bool StartObject() { return document_.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { return document_.EndObject(count); }
    bool StartArray() { return document_.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return document_.EndArray(count); }

    // The reader has already checked the JSON number grammar.
    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        const JsonNumber number = convertJsonNumber(std::string_view(str, length));
        switch (number.kind) {
        case JsonNumber::Kind::Int64:
            return document_.Int64(number.int64);
        case JsonNumber::Kind::Uint64:
            return document_.Uint64(number.uint64);
        case JsonNumber::Kind::Double:
            return document_.Double(number.real);
        case JsonNumber::Kind::TooBig:
            numberTooBig_ = true;
            return false;
        case JsonNumber::Kind::Malformed:
            break;
        }
        return false;
    }

    bool numberTooBig() const { return numberTooBig_; }
    bool loneSurrogate() const { return loneSurrogate_; }

private:
    bool acceptText(const char* str, rapidjson::SizeType length)
    {
        loneSurrogate_ = jsonTextHoldsSurrogate(std::string_view(str, length));
        return !loneSurrogate_;
    }

    rapidjson::Document& document_;
    bool numberTooBig_ = false;
    bool loneSurrogate_ = false;
};

void appendText(QString& out, const rapidjson::Value& value, int depth)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        out += QLatin1String("null");
        return;
    case rapidjson::kFalseType:
        out += QLatin1String("false");
        return;
    case rapidjson::kTrueType:
        out += QLatin1String("true");
        return;
    case rapidjson::kStringType:
        out += jsonString(value);
        return;
    case rapidjson::kNumberType:
        if (value.IsInt64())
            out += QString::number(value.GetInt64());
        else if (value.IsUint64())
            out += formatDouble(static_cast<double>(value.GetUint64()));
        else
            out += formatDouble(value.GetDouble());
        return;
    case rapidjson::kArrayType: {
        if (depth > kMaxJsonDepth) {
            out += QLatin1String("[...]");
            return;
        }
        out += QLatin1Char('[');
        bool first = true;
        for (const auto& element : value.GetArray()) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendText(out, element, depth + 1);
        }
        out += QLatin1Char(']');
        return;
    }
    case rapidjson::kObjectType: {
        if (depth > kMaxJsonDepth) {
            out += QLatin1String("{...}");
            return;
        }
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& member : value.GetObject()) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += jsonString(member.name);
            out += QLatin1String(": ");
            appendText(out, member.value, depth + 1);
        }
        out += QLatin1Char('}');
        return;
    }
    }
}

// "The file is not valid JSON: " and the reader's reason as part of the sentence, or "the
// file ends early" when the text stops before the document is complete.
QString jsonErrorText(rapidjson::ParseErrorCode code, size_t offset, size_t size)
{
    const QString prefix = QStringLiteral("The file is not valid JSON: ");
    if (offset >= size && code != rapidjson::kParseErrorDocumentEmpty)
        return prefix + QStringLiteral("the file ends early.");
    QString reason = QString::fromUtf8(rapidjson::GetParseError_En(code));
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // The reader's texts are sentences of their own; here they continue one.
    if (!reason.isEmpty())
        reason[0] = reason.at(0).toLower();
    return prefix + reason + QStringLiteral(" at byte %1.").arg(offset);
}

// Whether the text starts as UTF-16 or UTF-32 does: a byte order mark of either, or the
// zero bytes such an encoding gives the ASCII characters a document starts with.
bool looksLikeWideText(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100; };
    if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0xFF && at(1) == 0xFE))
        return true; // UTF-16 in either order, UTF-32 little-endian
    if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)
        return true; // UTF-32 big-endian
    const auto ascii = [](int b) { return b > 0 && b < 0x80; };
    // Without a mark: every other byte zero (UTF-16), or three of four (UTF-32).
    return (at(0) == 0 && ascii(at(1)) && at(2) == 0 && ascii(at(3))) ||
           (ascii(at(0)) && at(1) == 0 && ascii(at(2)) && at(3) == 0) ||
           (at(0) == 0 && at(1) == 0 && at(2) == 0 && ascii(at(3))) ||
           (ascii(at(0)) && at(1) == 0 && at(2) == 0 && at(3) == 0);
}

// "line L, column C" of the byte at `offset`, columns counted in characters.
QString lineAndColumn(QByteArrayView bytes, qsizetype offset)
{
    qsizetype line = 1;
    qsizetype column = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') {
            ++line;
            column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

rapidjson::Document parseJson(QByteArrayView bytes)
{
    if (!nestingWithinLimit(bytes))
        throw JsonParseError(QStringLiteral("The file is nested too deeply to be read."));
    rapidjson::Document document;
    rapidjson::ParseResult result;
    bool numberTooBig = false;
    bool loneSurrogate = false;
    auto generate = [&](rapidjson::Document& target) {
        DocumentBuilder builder(target);
        rapidjson::Reader reader;
        result = readJsonText(reader, std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())), builder,
                              ByteOrderMark::Allowed);
        numberTooBig = builder.numberTooBig();
        loneSurrogate = builder.loneSurrogate();
        return !result.IsError();
    };
    document.Populate(generate);
    if (result.IsError()) {
        rapidjson::ParseErrorCode code = result.Code();
        std::size_t offset = result.Offset();
        if (numberTooBig) {
            code = rapidjson::kParseErrorNumberTooBig;
        } else if (loneSurrogate || code == rapidjson::kParseErrorStringUnicodeSurrogateInvalid) {
            // Either half alone is the same fault, reported at its escape.
            code = rapidjson::kParseErrorStringUnicodeSurrogateInvalid;
            if (const qsizetype at = loneSurrogateEscape(bytes); at >= 0)
                offset = static_cast<std::size_t>(at);
        }
        if (code == rapidjson::kParseErrorStringInvalidEncoding || looksLikeWideText(bytes))
            throw JsonParseError(QStringLiteral("The file is not valid UTF-8 text."));
        // A control character (a tab or a zero byte inside a text, say, from a hand edit) is
        // named with its place, not with the reader's guess at what was meant.
        if (offset < static_cast<std::size_t>(bytes.size())) {
            const auto b = static_cast<unsigned char>(bytes[static_cast<qsizetype>(offset)]);
            if (b < 0x20)
                throw JsonParseError(QStringLiteral("The file is not valid JSON: it holds a control character "
                                                    "(U+%1) at %2.")
                                         .arg(QString::number(b, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                         .arg(lineAndColumn(bytes, static_cast<qsizetype>(offset))));
        }
        throw JsonParseError(jsonErrorText(code, offset, static_cast<size_t>(bytes.size())));
    }
    return document;
}

JsonNumber convertJsonNumber(std::string_view text)
{
    JsonNumber number;
    const char* const str = text.data();
    const char* const end = str + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        // Integers keep their integer type while they fit 64 bits, as RapidJSON does.
        if (text.front() == '-') {
            // -0 has no integer form; as a double it keeps its sign.
            const auto result = std::from_chars(str, end, number.int64);
            if (result.ec == std::errc() && result.ptr == end && number.int64 != 0) {
                number.kind = JsonNumber::Kind::Int64;
                return number;
            }
        } else {
            const auto result = std::from_chars(str, end, number.uint64);
            if (result.ec == std::errc() && result.ptr == end) {
                number.kind = JsonNumber::Kind::Uint64;
                return number;
            }
        }
    }
    const auto result = std::from_chars(str, end, number.real);
    if (result.ec == std::errc::result_out_of_range) {
        if (isHugeMagnitude(text)) {
            number.kind = JsonNumber::Kind::TooBig;
            return number;
        }
        number.real = text.front() == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != end) {
        return number;
    }
    number.kind = JsonNumber::Kind::Double;
    return number;
}

std::int64_t truncatedInteger(double number)
{
    const double value = std::trunc(number);
    constexpr double kLimit = 9223372036854775807.0;
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t jsonInteger(const rapidjson::Value& number)
{
    if (number.IsInt64())
        return number.GetInt64();
    if (number.IsUint64())
        return std::numeric_limits<std::int64_t>::max();
    return truncatedInteger(number.GetDouble());
}

// The input is validated UTF-8, so a surrogate can only come from an escape of a low
// surrogate (RapidJSON refuses a lone high one itself); it would decode to bytes that are
// not UTF-8.
bool jsonTextHoldsSurrogate(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (bytes[i] == 0xED && bytes[i + 1] >= 0xA0)
            return true;
    }
    return false;
}

QString jsonString(const rapidjson::Value& value)
{
    return jsonString(std::string_view(value.GetString(), value.GetStringLength()));
}

QString jsonString(std::string_view text)
{
    const QByteArrayView utf8(text.data(), static_cast<qsizetype>(text.size()));
    // QString::fromUtf8 drops a leading byte order mark; in a JSON string it is a character.
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

QString jsonValueText(const rapidjson::Value& value)
{
    if (value.IsString())
        return jsonString(value);
    QString out;
    appendText(out, value, 0);
    return out;
}

const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    // A repeated key keeps its last value, as a decoded map would.
    const rapidjson::Value* found = nullptr;
    const std::string_view wanted(key);
    for (const auto& member : object.GetObject()) {
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == wanted)
            found = &member.value;
    }
    if (found == nullptr || found->IsNull())
        return nullptr;
    return found;
}

} // namespace formloom
