#pragma once
// Reading JSON from outside files: strict UTF-8, bounded nesting, key order and the
// integer/double split kept (RapidJSON).
#include "core/user_error.h"

#include <QByteArrayView>
#include <QString>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <string_view>

namespace formloom {

// Raised when bytes are not a JSON text this program can read.
class JsonParseError : public UserError {
public:
    using UserError::UserError;
};

// Deepest nesting of objects and lists that a document may have.
inline constexpr int kMaxJsonDepth = 256;

// Whether a byte is white space between JSON tokens (space, tab, line feed, carriage return).
inline bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One byte of a scan inside a JSON string (after its opening quote): a backslash escapes
// the byte after it, and a quote not escaped ends the string.
inline void stepInJsonString(char c, bool& inString, bool& escaped)
{
    if (escaped)
        escaped = false;
    else if (c == '\\')
        escaped = true;
    else if (c == '"')
        inString = false;
}

// Parses `bytes` as one JSON text. Numbers are converted exactly; integers keep an integer
// type while they fit 64 bits, and -0 reads as the double -0.0. Throws JsonParseError for bad
// UTF-8, malformed JSON (an escape of half a surrogate pair included), a number beyond the
// range of doubles, or nesting deeper than kMaxJsonDepth.
rapidjson::Document parseJson(QByteArrayView bytes);

// The flags parseJson reads with, for readers that walk a text with their own handler
// (which must convert numbers with convertJsonNumber and refuse strings that
// jsonTextHoldsSurrogate finds fault with, as parseJson does).
inline constexpr unsigned kJsonReadFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag |
                                           rapidjson::kParseNumbersAsStringsFlag;

// Whether a text may start with a byte order mark: a whole file may, an entry cut from the
// middle of one may not.
enum class ByteOrderMark { Allowed, Refused };

// Walks the whole of `text` with `reader` and `handler` under kJsonReadFlags. The reader
// takes a zero byte for the end of its text: whatever follows one after the document is
// more text, refused as a second value where it stands.
template <typename Handler>
rapidjson::ParseResult readJsonText(rapidjson::Reader& reader, std::string_view text, Handler& handler,
                                    ByteOrderMark byteOrderMark)
{
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::ParseResult result;
    std::size_t read = 0;
    if (byteOrderMark == ByteOrderMark::Allowed) {
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
        result = reader.Parse<kJsonReadFlags>(stream, handler);
        read = stream.Tell();
    } else {
        result = reader.Parse<kJsonReadFlags>(memory, handler);
        read = memory.Tell();
    }
    if (!result.IsError() && read != text.size())
        result.Set(rapidjson::kParseErrorDocumentRootNotSingular, read);
    return result;
}

// A JSON number as parseJson holds it.
struct JsonNumber {
    enum class Kind { Int64, Uint64, Double, TooBig, Malformed };
    Kind kind = Kind::Malformed;
    std::int64_t int64 = 0;
    std::uint64_t uint64 = 0;
    double real = 0.0;
};

// Converts the text of a JSON number (grammar already checked) exactly as parseJson does.
JsonNumber convertJsonNumber(std::string_view text);

// A number truncated to an integer, clamped to the 64-bit range.
std::int64_t truncatedInteger(double value);
// A JSON number as an integer: a fraction truncated, out-of-range values clamped.
std::int64_t jsonInteger(const rapidjson::Value& number);

// Whether decoded string bytes hold a surrogate (an escaped lone low surrogate).
bool jsonTextHoldsSurrogate(std::string_view text);

// A JSON string's text (UTF-8 decoded), every character kept (a leading U+FEFF too).
QString jsonString(const rapidjson::Value& value);
QString jsonString(std::string_view utf8);

// The text of any JSON value as the field app prints it: strings unchanged, 5 as "5",
// 2.5 as "2.5", 5.0 as "5.0", true as "true", null as "null", lists as "[a, b]" and
// objects as "{k: v}".
QString jsonValueText(const rapidjson::Value& value);

// Looks up `key` in an object; null counts as absent. Returns nullptr when absent
// or when `object` is not an object.
const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* key);

} // namespace formloom
