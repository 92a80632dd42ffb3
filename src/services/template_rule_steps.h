#pragma once
// The steps of rule evaluation shared by the per-call evaluator and the compiled rule plan,
// so both give the same field states and the same explanation lines.
#include "models/template_field_model.h"
#include "services/rule_value_facts.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string>

namespace formloom::rule_steps {

enum class Operator {
    equals,
    notEquals,
    contains,
    notContains,
    greaterThan,
    greaterThanOrEqual,
    lessThan,
    lessThanOrEqual,
    isEmpty,
    isNotEmpty,
};

// The operator of a condition's operator text, matched exactly after trimming; anything
// unknown compares as equals.
Operator operatorOf(QStringView operatorName);
// Whether the operator compares numbers.
bool comparesNumbers(Operator op);

// Buffers that lower-casing reuses between calls.
struct LowerScratch {
    std::u16string ascii;
    QString unicode;
};
// `text` lower-cased with full Unicode rules; plain ASCII is lowered into the scratch or
// returned as it is, without allocating. Valid until the scratch is next used.
QStringView lowered(QStringView text, LowerScratch& scratch);

// Whether a condition holds for a value: `loweredValue` is the condition's trimmed value
// lower-cased, `wanted` its number (used by the number comparisons only).
bool holds(Operator op, RuleValueFacts& facts, QStringView loweredValue, const std::optional<double>& wanted);

// The four flags of a field while its rules apply.
struct FieldFlags {
    bool visible = true;
    bool enabled = true;
    bool required = false;
    bool readOnly = false;
};
// The flags a field starts from before its rules are applied, with the lines that explain
// them appended to `lines`: the base line, then one line per action whose presence makes
// the field start without what it grants.
FieldFlags startingFlags(const TemplateFieldModel& field, QStringList& lines);
// Applies a matched group's action to the flags (filtering options is left to the caller).
void applyAction(RuleAction action, FieldFlags& flags);
// Writes the final flags into a state: a read-only field is never enabled.
void finish(const FieldFlags& flags, PreviewFieldState& state);

// The explanation line of rule `number` (counted from 1).
QString ruleLine(size_t number, const FieldRuleGroup& group, bool matched);
// The options of `options`, in their order, that appear in `allowed`.
QStringList optionsAllowed(const QStringList& options, const QStringList& allowed);
// Whether the field's offered options depend on another field's value.
bool hasParentOptions(const TemplateFieldModel& field);
// The field's options offered under the parent text `parent`: none for an empty text.
QStringList optionsUnderParent(const TemplateFieldModel& field, const QString& parent);

} // namespace formloom::rule_steps
