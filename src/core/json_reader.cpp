#include "core/json_reader.h"

#include "core/number_format.h"

#include <rapidjson/error/en.h>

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
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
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

} // namespace

rapidjson::Document parseJson(QByteArrayView bytes)
{
    if (!nestingWithinLimit(bytes))
        throw JsonParseError(QStringLiteral("The file is nested too deeply to be read."));
    rapidjson::Document document;
    constexpr unsigned kFlags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
    document.Parse<kFlags>(bytes.data(), static_cast<size_t>(bytes.size()));
    if (document.HasParseError()) {
        const rapidjson::ParseErrorCode code = document.GetParseError();
        if (code == rapidjson::kParseErrorStringInvalidEncoding)
            throw JsonParseError(QStringLiteral("The file is not valid UTF-8 text."));
        throw JsonParseError(QStringLiteral("The file is not valid JSON (%1 at byte %2).")
                                 .arg(QString::fromUtf8(rapidjson::GetParseError_En(code)))
                                 .arg(document.GetErrorOffset()));
    }
    return document;
}

QString jsonString(const rapidjson::Value& value)
{
    return QString::fromUtf8(value.GetString(), static_cast<qsizetype>(value.GetStringLength()));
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
