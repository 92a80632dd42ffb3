/*
 * Converts field and geometry types to their display labels and file texts, and back. The readers
 * turn null, non-text and unknown values into text or point rather than failing. For field types
 * they first accept the legacy texts, so older files still open; the type is then written back
 * under its current text.
 */
#include "models/template_field_type.h"

#include "core/json_reader.h"

#include <rapidjson/document.h>

namespace formloom {

QString label(TemplateFieldType type)
{
    switch (type) {
    case TemplateFieldType::text:
        return QStringLiteral("Text");
    case TemplateFieldType::integer:
        return QStringLiteral("Integer");
    case TemplateFieldType::decimal:
        return QStringLiteral("Decimal");
    case TemplateFieldType::date:
        return QStringLiteral("Date");
    case TemplateFieldType::checkbox:
        return QStringLiteral("Yes/No");
    case TemplateFieldType::dropdown:
        return QStringLiteral("Options");
    case TemplateFieldType::photo:
        return QStringLiteral("Photo");
    case TemplateFieldType::video:
        return QStringLiteral("Video");
    }
    // Reached only for a value outside the declared enumerators; the label is then empty.
    return {};
}

QString jsonValue(TemplateFieldType type)
{
    switch (type) {
    case TemplateFieldType::text:
        return QStringLiteral("text");
    case TemplateFieldType::integer:
        return QStringLiteral("integer");
    case TemplateFieldType::decimal:
        return QStringLiteral("decimal");
    case TemplateFieldType::date:
        return QStringLiteral("date");
    case TemplateFieldType::checkbox:
        // Checkbox is stored as "boolean", which the reader finds through its jsonValue loop,
        // while "checkbox" itself is only taken as a legacy text.
        return QStringLiteral("boolean");
    case TemplateFieldType::dropdown:
        return QStringLiteral("dropdown");
    case TemplateFieldType::photo:
        return QStringLiteral("photo");
    case TemplateFieldType::video:
        return QStringLiteral("video");
    }
    // An out-of-range value gives an empty text, which the reader would turn back into text.
    return {};
}

QString label(TemplateGeometryType type)
{
    switch (type) {
    case TemplateGeometryType::point:
        return QStringLiteral("Point");
    case TemplateGeometryType::line:
        return QStringLiteral("Line");
    case TemplateGeometryType::polygon:
        return QStringLiteral("Polygon");
    }
    return {};
}

QString jsonValue(TemplateGeometryType type)
{
    switch (type) {
    case TemplateGeometryType::point:
        return QStringLiteral("point");
    case TemplateGeometryType::line:
        return QStringLiteral("line");
    case TemplateGeometryType::polygon:
        return QStringLiteral("polygon");
    }
    return {};
}

TemplateFieldType templateFieldTypeFromJsonText(const QString& text)
{
    // These legacy kinds have no type of their own and read as plain text; saving then writes them
    // as "text", so the distinction is not kept.
    if (text == QLatin1String("multilineText") || text == QLatin1String("coordinate"))
        return TemplateFieldType::text;
    // Both legacy spellings become checkbox, whose saved text is "boolean".
    if (text == QLatin1String("checkbox") || text == QLatin1String("yesNo"))
        return TemplateFieldType::checkbox;
    // The legacy "options" becomes dropdown, saved as "dropdown".
    if (text == QLatin1String("options"))
        return TemplateFieldType::dropdown;
    // None of the legacy texts equals a current jsonValue, so checking them first shadows nothing.
    for (TemplateFieldType type : kTemplateFieldTypes) {
        if (jsonValue(type) == text)
            return type;
    }
    // Any other text, including a capitalised "Text" or an empty one, falls back to text rather
    // than failing.
    return TemplateFieldType::text;
}

TemplateFieldType templateFieldTypeFromJsonValue(const rapidjson::Value* value)
{
    if (value == nullptr || !value->IsString())
        return TemplateFieldType::text;
    // The text goes through jsonString, so the comparisons above see it exactly as stored, without
    // trimming or case folding.
    return templateFieldTypeFromJsonText(jsonString(*value));
}

TemplateGeometryType templateGeometryTypeFromJsonText(const QString& text)
{
    // The match is exact and case-sensitive: "Polygon" with a capital reads as point.
    for (TemplateGeometryType type : kTemplateGeometryTypes) {
        if (jsonValue(type) == text)
            return type;
    }
    // Unknown geometry texts become point, the first enumerator.
    return TemplateGeometryType::point;
}

TemplateGeometryType templateGeometryTypeFromJsonValue(const rapidjson::Value* value)
{
    // Null or non-text values, such as a number, also give point.
    if (value == nullptr || !value->IsString())
        return TemplateGeometryType::point;
    return templateGeometryTypeFromJsonText(jsonString(*value));
}

} // namespace formloom
