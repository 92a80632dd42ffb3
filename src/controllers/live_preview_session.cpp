/*
 * Keeps what one live-preview visit remembers, the test values by field id and the selected field,
 * plus static helpers that work from the template handed in. resetValues joins them: fieldsOf
 * flattens the active feature's sections and defaultValue gives each field its starting text.
 * inspectedField, dateValue and controlLabel are pure helpers that the preview calls with the
 * current template.
 */
#include "controllers/live_preview_session.h"

#include "core/text_util.h"

namespace formloom {

void LivePreviewSession::resetValues(const TemplateModel* model)
{
    values_ = FieldTestValues();
    // A null model gives a null feature, and fieldsOf then returns no fields, so the values are
    // simply left empty.
    const TemplateFeaturePtr feature = model != nullptr ? model->peekActiveFeature() : nullptr;
    for (const TemplateFieldPtr& field : fieldsOf(feature.get()))
        values_.insert(field->id, FieldTestValue::fromText(defaultValue(*field)));
}

void LivePreviewSession::setValue(const QString& fieldId, const QString& value)
{
    values_.insert(fieldId, FieldTestValue::fromText(value));
    // Only the first value set picks the selected field; an existing selection is never replaced
    // here, only by selectField.
    if (!selectedFieldId_)
        selectedFieldId_ = fieldId;
}

QString LivePreviewSession::value(const QString& fieldId) const
{
    const FieldTestValue* stored = values_.value(fieldId);
    return stored != nullptr ? stored->text() : QString();
}

QString LivePreviewSession::defaultValue(const TemplateFieldModel& field)
{
    if (field.type != TemplateFieldType::checkbox)
        return field.defaultValue.value_or(QString());
    if (!field.defaultValue)
        return {};
    // For example " TRUE " trims and lowers to "true" and becomes "Yes", while "maybe" gives the
    // empty text.
    const QString word = trimWhiteSpace(*field.defaultValue).toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes"))
        return QStringLiteral("Yes");
    if (word == QLatin1String("false") || word == QLatin1String("no"))
        return QStringLiteral("No");
    return {};
}

std::vector<TemplateFieldPtr> LivePreviewSession::fieldsOf(const TemplateFeatureModel* feature)
{
    std::vector<TemplateFieldPtr> fields;
    if (feature == nullptr)
        return fields;
    // Counting first lets reserve allocate once for the whole concatenation.
    size_t count = 0;
    for (const TemplateSectionPtr& section : feature->sections)
        count += section->fields.size();
    fields.reserve(count);
    for (const TemplateSectionPtr& section : feature->sections)
        fields.insert(fields.end(), section->fields.begin(), section->fields.end());
    return fields;
}

TemplateFieldPtr LivePreviewSession::inspectedField(const std::vector<TemplateFieldPtr>& fields,
                                                    const std::optional<QString>& selectedFieldId)
{
    if (selectedFieldId) {
        // The search runs from the back, so when ids repeat the last matching field wins; an id
        // that matches nothing falls back to the first field.
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            if ((*it)->id == *selectedFieldId)
                return *it;
    }
    return fields.empty() ? nullptr : fields.front();
}

QString LivePreviewSession::dateValue(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString LivePreviewSession::controlLabel(const TemplateFieldModel& field, const PreviewFieldState& state)
{
    return state.required ? field.label + QStringLiteral(" *") : field.label;
}

} // namespace formloom
