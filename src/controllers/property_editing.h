#pragma once
// What the properties pane offers in its drop-downs and how it reads what the user types:
// the fields a rule or an option dependency may name, the choices a field gives, the rule
// operators with their labels, option lists typed one per line and optional limits typed
// as numbers (read back with parseDecimal and parseInteger). Pure functions of the model, so they are tested without a
// window.
#include "models/template_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace formloom {

// One entry of a drop-down: the text shown and the value it stands for.
struct ChoiceEntry {
    QString label;
    QString value;

    friend bool operator==(const ChoiceEntry&, const ChoiceEntry&) = default;
};

using ChoiceList = QList<ChoiceEntry>;

// One rule operator: the name a condition stores and the label the editor shows.
struct RuleOperator {
    QString name;
    QString label;
};

// The ten operators in the order of the operator drop-down.
const std::array<RuleOperator, 10>& ruleOperators();
// False for "isEmpty" and "isNotEmpty", which compare with no value.
bool operatorTakesValue(const QString& operatorName);
// The stored operator name when it is one of the ten, else "equals".
QString shownOperatorName(const QString& storedName);

// The label of a rule action in the action drop-down ("Make read-only").
QString ruleActionLabel(RuleAction action);
// The label of a rule logic in the "WHEN" drop-down ("All conditions (AND)").
QString ruleLogicLabel(RuleLogic logic);

// Every field of the feature's sections in section and field order, without `edited`
// itself (compared by identity); empty without a feature.
std::vector<TemplateFieldPtr> candidateFields(const TemplateFeatureModel* feature, const TemplateFieldModel* edited);

// The choices a field offers as a comparison or parent value: "Yes" and "No" for a
// checkbox field, its options for any other field.
QStringList fieldChoices(const TemplateFieldModel& field);

// The entries of "Depends On": "None" (the empty value), then every dropdown or checkbox
// candidate, shown by its label and valued by its id.
ChoiceList dependencyChoices(const std::vector<TemplateFieldPtr>& candidates);

// The parent values an option may be assigned: the choices of every candidate whose id
// equals `parentFieldId`, in candidate order.
QStringList parentValueChoices(const std::vector<TemplateFieldPtr>& candidates, const QString& parentFieldId);

// The field a condition editor shows: the first candidate whose id is `fieldId`, else the
// first candidate; null without candidates.
TemplateFieldPtr shownConditionField(const std::vector<TemplateFieldPtr>& candidates, const QString& fieldId);

// An option list typed one option per line: split at line breaks, each line trimmed,
// empty lines dropped.
QStringList optionsFromText(QStringView text);
// The options one per line, as the options box shows them.
QString optionsToText(const QStringList& options);

// A stored limit as its box shows it: empty for none, else the shortest decimal form
// (a whole number with one decimal place, "5.0").
QString optionalDecimalText(std::optional<double> value);
// A stored length limit as its box shows it: empty for none.
QString optionalIntegerText(std::optional<std::int64_t> value);

} // namespace formloom
