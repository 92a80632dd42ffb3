#pragma once
// The enumerations of the template model, with their display labels and file texts.
#include <QString>

#include <array>

#include <rapidjson/fwd.h>

namespace formloom {

// Kinds of form field. Declaration order matters: the preview and the evaluator switch on it.
enum class TemplateFieldType { text, integer, decimal, date, checkbox, dropdown, photo, video };

inline constexpr std::array<TemplateFieldType, 8> kTemplateFieldTypes = {
    TemplateFieldType::text,     TemplateFieldType::integer,  TemplateFieldType::decimal, TemplateFieldType::date,
    TemplateFieldType::checkbox, TemplateFieldType::dropdown, TemplateFieldType::photo,   TemplateFieldType::video,
};

// Geometry of a feature.
enum class TemplateGeometryType { point, line, polygon };

inline constexpr std::array<TemplateGeometryType, 3> kTemplateGeometryTypes = {
    TemplateGeometryType::point,
    TemplateGeometryType::line,
    TemplateGeometryType::polygon,
};

// Display label ("Yes/No" for checkbox).
QString label(TemplateFieldType type);
// Text stored in files ("boolean" for checkbox).
QString jsonValue(TemplateFieldType type);
// Display label ("Point").
QString label(TemplateGeometryType type);
// Text stored in files ("point").
QString jsonValue(TemplateGeometryType type);

// The field type of a file value: the legacy texts first ("multilineText", "checkbox",
// "yesNo", "options", "coordinate"), then an exact jsonValue match, else text. A value that
// is absent (nullptr) or not a text gives text.
TemplateFieldType templateFieldTypeFromJsonValue(const rapidjson::Value* value);
TemplateFieldType templateFieldTypeFromJsonText(const QString& text);

// The geometry type whose jsonValue equals the value exactly, else point.
TemplateGeometryType templateGeometryTypeFromJsonValue(const rapidjson::Value* value);
TemplateGeometryType templateGeometryTypeFromJsonText(const QString& text);

} // namespace formloom
