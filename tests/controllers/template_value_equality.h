#pragma once
// Value equality of templates for round-trip tests. Model objects compare by identity, so
// this walks both trees and compares contents. The written side is first taken the way a
// KVF file stores it: a required message is kept trimmed (or becomes the label followed by
// " is required."), and only for a required field; a pattern is kept trimmed; a parent
// field id is kept trimmed and only when not empty; a checkbox default survives only as
// "Yes" or "No" (read without regard to case); allowed options are kept only for a
// filterOptions rule; a schema version below 2 becomes 2; an empty set of included
// geometry types becomes the features' types. The active feature index is not stored.
#include "core/text_util.h"
#include "models/template_model.h"

#include <sstream>
#include <string>

namespace formloom::test {

namespace detail {

inline std::string text(const QString& value)
{
    return '"' + value.toStdString() + '"';
}

struct Differ {
    std::string path;
    std::string difference;

    template <class T>
    void same(const char* name, const T& expected, const T& actual)
    {
        if (!difference.empty() || expected == actual)
            return;
        std::ostringstream out;
        out << path << name << " differs";
        if constexpr (std::is_same_v<T, QString>)
            out << ": expected " << text(expected) << ", read " << text(actual);
        difference = out.str();
    }

    bool sameCount(const char* name, size_t expected, size_t actual)
    {
        if (difference.empty() && expected != actual)
            difference = path + name + " count " + std::to_string(expected) + " vs " + std::to_string(actual);
        return difference.empty();
    }
};

inline std::optional<QString> storedParent(const std::optional<QString>& parent)
{
    if (!parent)
        return std::nullopt;
    const QString trimmed = trimWhiteSpace(*parent);
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

inline std::optional<QString> storedDefault(const TemplateFieldModel& field)
{
    if (field.type != TemplateFieldType::checkbox || !field.defaultValue)
        return field.defaultValue;
    const QString lowered = field.defaultValue->toLower();
    if (lowered == QLatin1String("true") || lowered == QLatin1String("yes"))
        return QStringLiteral("Yes");
    if (lowered == QLatin1String("false") || lowered == QLatin1String("no"))
        return QStringLiteral("No");
    return std::nullopt;
}

inline QString storedRequiredMessage(const TemplateFieldModel& field)
{
    if (!field.isRequired)
        return {};
    const QString trimmed = trimWhiteSpace(field.requiredMessage);
    return trimmed.isEmpty() ? field.label + QStringLiteral(" is required.") : trimmed;
}

inline void compareField(Differ& d, const TemplateFieldModel& e, const TemplateFieldModel& a)
{
    d.same("id", e.id, a.id);
    d.same("label", e.label, a.label);
    d.same("type", e.type, a.type);
    d.same("hint", e.hint, a.hint);
    d.same("helperText", e.helperText, a.helperText);
    d.same("defaultValue", storedDefault(e), a.defaultValue);
    d.same("options", e.options, a.options);
    d.same("dependsOnFieldId", storedParent(e.dependsOnFieldId), a.dependsOnFieldId);
    d.same("optionParentValues", e.optionParentValues, a.optionParentValues);
    d.same("isRequired", e.isRequired, a.isRequired);
    d.same("visible", e.visible, a.visible);
    d.same("readOnly", e.readOnly, a.readOnly);
    d.same("requiredMessage", storedRequiredMessage(e), a.requiredMessage);
    d.same("minimum", e.minimum, a.minimum);
    d.same("maximum", e.maximum, a.maximum);
    d.same("minimumLength", e.minimumLength, a.minimumLength);
    d.same("maximumLength", e.maximumLength, a.maximumLength);
    d.same("pattern", trimWhiteSpace(e.pattern), a.pattern);
    if (!d.sameCount("rules", e.rules.size(), a.rules.size()))
        return;
    for (size_t g = 0; g < e.rules.size(); ++g) {
        const FieldRuleGroup& eg = *e.rules[g];
        const FieldRuleGroup& ag = *a.rules[g];
        d.same("rule logic", eg.logic, ag.logic);
        d.same("rule action", eg.action, ag.action);
        d.same("allowedOptions", eg.action == RuleAction::filterOptions ? eg.allowedOptions : QStringList(),
               ag.allowedOptions);
        if (!d.sameCount("conditions", eg.conditions.size(), ag.conditions.size()))
            return;
        for (size_t c = 0; c < eg.conditions.size(); ++c) {
            d.same("condition fieldId", eg.conditions[c]->fieldId, ag.conditions[c]->fieldId);
            d.same("condition operator", eg.conditions[c]->operatorName, ag.conditions[c]->operatorName);
            d.same("condition value", eg.conditions[c]->value, ag.conditions[c]->value);
        }
    }
}

} // namespace detail

// The first difference between a template as written and the template read back from
// its file, or the empty text when they are equal.
inline std::string templateDifference(const TemplateModel& written, const TemplateModel& read)
{
    detail::Differ d;
    d.same("id", written.id, read.id);
    d.same("title", written.title, read.title);
    d.same("description", written.description, read.description);
    d.same("version", written.version, read.version);
    d.same("author", written.author, read.author);
    d.same("schemaVersion", written.schemaVersion > 1 ? written.schemaVersion : 2, read.schemaVersion);
    d.same("minimumAppVersion", written.minimumAppVersion, read.minimumAppVersion);
    d.same("createdWith", written.createdWith, read.createdWith);
    d.same("createdAt", written.createdAt, read.createdAt);
    d.same("modifiedAt", written.modifiedAt, read.modifiedAt);
    GeometryTypeSet included = written.includedGeometryTypes;
    if (included.isEmpty())
        for (const TemplateFeaturePtr& feature : written.features)
            included.insert(feature->geometryType);
    d.same("includedGeometryTypes", included, read.includedGeometryTypes);
    if (!d.sameCount("features", written.features.size(), read.features.size()))
        return d.difference;
    for (size_t f = 0; f < written.features.size() && d.difference.empty(); ++f) {
        const TemplateFeatureModel& e = *written.features[f];
        const TemplateFeatureModel& a = *read.features[f];
        d.path = "feature " + std::to_string(f) + ": ";
        d.same("id", e.id, a.id);
        d.same("title", e.title, a.title);
        d.same("description", e.description, a.description);
        d.same("geometryType", e.geometryType, a.geometryType);
        if (!d.sameCount("sections", e.sections.size(), a.sections.size()))
            break;
        for (size_t s = 0; s < e.sections.size() && d.difference.empty(); ++s) {
            const TemplateSectionModel& es = *e.sections[s];
            const TemplateSectionModel& as = *a.sections[s];
            d.path = "feature " + std::to_string(f) + " section " + std::to_string(s) + ": ";
            d.same("id", es.id, as.id);
            d.same("title", es.title, as.title);
            d.same("description", es.description, as.description);
            d.same("isDefault", es.isDefault, as.isDefault);
            if (!d.sameCount("fields", es.fields.size(), as.fields.size()))
                break;
            for (size_t i = 0; i < es.fields.size() && d.difference.empty(); ++i) {
                d.path = "feature " + std::to_string(f) + " section " + std::to_string(s) + " field " +
                         std::to_string(i) + ": ";
                detail::compareField(d, *es.fields[i], *as.fields[i]);
            }
        }
    }
    return d.difference;
}

} // namespace formloom::test
