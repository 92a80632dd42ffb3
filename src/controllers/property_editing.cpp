/*
 * Pure helpers behind the properties pane's drop-downs and text boxes. A single static table of
 * rule operators backs the operator list and the check of stored operator names. candidateFields
 * gathers a feature's other fields; dependencyChoices, parentValueChoices and shownConditionField
 * then filter or search that list. The remaining helpers turn stored option lists and optional
 * limits into the text their boxes show, and typed option text back into a list.
 */
#include "controllers/property_editing.h"

#include "core/number_format.h"
#include "core/text_util.h"

namespace formloom {

const std::array<RuleOperator, 10>& ruleOperators()
{
    // Built once on the first call as a function-local static. The order here is the drop-down's
    // order, and `name` is what a condition stores.
    static const std::array<RuleOperator, 10> operators = {{
        {QStringLiteral("equals"), QStringLiteral("Equals")},
        {QStringLiteral("notEquals"), QStringLiteral("Does not equal")},
        {QStringLiteral("contains"), QStringLiteral("Contains")},
        {QStringLiteral("notContains"), QStringLiteral("Does not contain")},
        {QStringLiteral("greaterThan"), QStringLiteral("Greater than")},
        {QStringLiteral("greaterThanOrEqual"), QStringLiteral("Greater than or equal")},
        {QStringLiteral("lessThan"), QStringLiteral("Less than")},
        {QStringLiteral("lessThanOrEqual"), QStringLiteral("Less than or equal")},
        {QStringLiteral("isEmpty"), QStringLiteral("Is empty")},
        {QStringLiteral("isNotEmpty"), QStringLiteral("Is not empty")},
    }};
    return operators;
}

bool operatorTakesValue(const QString& operatorName)
{
    // Any other string counts as taking a value, including an unknown or empty name.
    return operatorName != QLatin1String("isEmpty") && operatorName != QLatin1String("isNotEmpty");
}

QString shownOperatorName(const QString& storedName)
{
    // The comparison is exact and case-sensitive, so "Equals" or "" falls back to "equals".
    for (const RuleOperator& op : ruleOperators())
        if (op.name == storedName)
            return storedName;
    return QStringLiteral("equals");
}

QString ruleActionLabel(RuleAction action)
{
    switch (action) {
    case RuleAction::show:
        return QStringLiteral("Show field");
    case RuleAction::hide:
        return QStringLiteral("Hide field");
    case RuleAction::enable:
        return QStringLiteral("Enable field");
    case RuleAction::disable:
        return QStringLiteral("Disable field");
    case RuleAction::makeRequired:
        return QStringLiteral("Make required");
    case RuleAction::makeOptional:
        return QStringLiteral("Make optional");
    case RuleAction::makeReadOnly:
        return QStringLiteral("Make read-only");
    case RuleAction::makeEditable:
        return QStringLiteral("Make editable");
    case RuleAction::filterOptions:
        return QStringLiteral("Filter dropdown options");
    }
    // Reached for a value that no case names, giving an empty label.
    return {};
}

QString ruleLogicLabel(RuleLogic logic)
{
    // Anything but RuleLogic::all gets the OR label.
    return logic == RuleLogic::all ? QStringLiteral("All conditions (AND)") : QStringLiteral("Any condition (OR)");
}

std::vector<TemplateFieldPtr> candidateFields(const TemplateFeatureModel* feature, const TemplateFieldModel* edited)
{
    std::vector<TemplateFieldPtr> candidates;
    if (feature == nullptr)
        return candidates;
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& field : section->fields)
            if (field.get() != edited)
                candidates.push_back(field);
    return candidates;
}

QStringList fieldChoices(const TemplateFieldModel& field)
{
    if (field.type == TemplateFieldType::checkbox)
        return {QStringLiteral("Yes"), QStringLiteral("No")};
    return field.options;
}

ChoiceList dependencyChoices(const std::vector<TemplateFieldPtr>& candidates)
{
    // The first entry's empty value stands for no dependency.
    ChoiceList entries{{QStringLiteral("None"), QString()}};
    for (const TemplateFieldPtr& field : candidates)
        if (field->type == TemplateFieldType::dropdown || field->type == TemplateFieldType::checkbox)
            entries.append({field->label, field->id});
    return entries;
}

QStringList parentValueChoices(const std::vector<TemplateFieldPtr>& candidates, const QString& parentFieldId)
{
    QStringList choices;
    for (const TemplateFieldPtr& field : candidates)
        if (field->id == parentFieldId)
            choices += fieldChoices(*field);
    return choices;
}

TemplateFieldPtr shownConditionField(const std::vector<TemplateFieldPtr>& candidates, const QString& fieldId)
{
    for (const TemplateFieldPtr& field : candidates)
        if (field->id == fieldId)
            return field;
    // An unknown or empty `fieldId` falls back to the first candidate, so a condition naming a
    // removed field shows the first field, not nothing.
    return candidates.empty() ? nullptr : candidates.front();
}

QStringList optionsFromText(QStringView text)
{
    QStringList options;
    // Only '\n' splits. For example, "Red\n\n  Blue " gives ["Red", "Blue"].
    for (QStringView line : text.split(u'\n')) {
        const QStringView trimmed = trimWhiteSpaceView(line);
        if (!trimmed.isEmpty())
            options.append(trimmed.toString());
    }
    return options;
}

QString optionsToText(const QStringList& options)
{
    // Round-trips through optionsFromText only for lists without blank or padded options, which
    // that function drops or trims.
    return options.join(u'\n');
}

QString optionalDecimalText(std::optional<double> value)
{
    // An absent limit becomes empty text, not "0", so no limit and a zero limit stay distinct in
    // the box.
    return value ? formatDouble(*value) : QString();
}

QString optionalIntegerText(std::optional<std::int64_t> value)
{
    // Plain base-10 digits, with a leading minus for negatives.
    return value ? QString::number(*value) : QString();
}

} // namespace formloom
