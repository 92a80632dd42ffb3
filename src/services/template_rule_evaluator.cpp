/*
 * Evaluates a template's rules straight from the model, one field at a time. For each field,
 * Evaluation picks its options, takes its starting flags and lines, tests every rule group in
 * order and applies the actions of those that match. Value facts are indexed by each value's
 * position and built once per evaluation. Every field without a value shares one absent facts
 * object.
 */
#include "services/template_rule_evaluator.h"

#include "core/number_format.h"
#include "core/text_util.h"
#include "services/rule_value_facts.h"
#include "services/template_rule_steps.h"

#include <vector>

namespace formloom {

namespace {

using namespace rule_steps;

// Ordering operators test only the condition value parsed as a number. All other operators test
// only its lower-cased text, which lives in scratch until the next call.
bool matchesFacts(const FieldRuleCondition& condition, RuleValueFacts& facts, LowerScratch& scratch)
{
    const Operator op = operatorOf(trimWhiteSpaceView(condition.operatorName));
    const QStringView conditionValue = trimWhiteSpaceView(condition.value);
    if (comparesNumbers(op))
        return holds(op, facts, QStringView(), parseDecimal(conditionValue));
    return holds(op, facts, lowered(conditionValue, scratch), std::nullopt);
}

// One evaluation: the test values with their facts, indexed once by the values' own order.
class Evaluation {
public:
    explicit Evaluation(const FieldTestValues& values) : values_(values)
    {
        facts_.reserve(static_cast<size_t>(values.size()));
        for (const auto& entry : values)
            facts_.emplace_back(&entry.second);
    }

    RuleValueFacts& factsOf(const QString& fieldId)
    {
        const qsizetype at = values_.indexOf(fieldId);
        // An id with no test value gets the shared absent_ facts.
        return at < 0 ? absent_ : facts_[static_cast<size_t>(at)];
    }

    PreviewFieldState evaluateField(const TemplateFieldModel& field);

private:
    bool groupMatches(const FieldRuleGroup& group);

    const FieldTestValues& values_;
    std::vector<RuleValueFacts> facts_;
    RuleValueFacts absent_;
    LowerScratch scratch_;
};

bool Evaluation::groupMatches(const FieldRuleGroup& group)
{
    // A group with no conditions never matches, whatever its logic.
    if (group.conditions.empty())
        return false;
    const bool all = group.logic == RuleLogic::all;
    // AND stops at the first condition that fails and OR at the first that holds. Running off the
    // end gives true for AND and false for OR.
    for (const FieldRuleConditionPtr& condition : group.conditions) {
        const bool holds = matchesFacts(*condition, factsOf(condition->fieldId), scratch_);
        if (all && !holds)
            return false;
        if (!all && holds)
            return true;
    }
    return all;
}

PreviewFieldState Evaluation::evaluateField(const TemplateFieldModel& field)
{
    PreviewFieldState state;
    // The parent's text selects the options only when the field names a parent and maps options to
    // parent values; otherwise all of its options stand.
    state.options =
        hasParentOptions(field) ? optionsUnderParent(field, factsOf(*field.dependsOnFieldId).text()) : field.options;
    // Five covers the base line plus the up to four starting lines startingFlags can add; then one
    // line per group.
    state.explanation.reserve(static_cast<qsizetype>(5 + field.rules.size()));
    FieldFlags flags = startingFlags(field, state.explanation);

    size_t number = 0;
    for (const FieldRuleGroupPtr& groupPtr : field.rules) {
        const FieldRuleGroup& group = *groupPtr;
        const bool matched = groupMatches(group);
        state.explanation.append(ruleLine(++number, group, matched));
        if (!matched)
            continue;
        // Groups apply in order, so a later match overrides an earlier one. A filtering group
        // picks from the field's full options, replacing any parent-chosen list.
        applyAction(group.action, flags);
        if (group.action == RuleAction::filterOptions)
            state.options = optionsAllowed(field.options, group.allowedOptions);
    }
    finish(flags, state);
    return state;
}

} // namespace

PreviewFieldStateMap TemplateRuleEvaluator::evaluate(const TemplateModel& model, const FieldTestValues& values) const
{
    PreviewFieldStateMap states;
    const TemplateFeaturePtr feature = model.peekActiveFeature();
    if (!feature)
        return states;
    size_t fieldCount = 0;
    for (const TemplateSectionPtr& section : feature->sections)
        fieldCount += section->fields.size();
    states.reserve(static_cast<qsizetype>(fieldCount));

    // One evaluation serves all fields, so a value's facts are derived at most once per call.
    Evaluation evaluation(values);
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& field : section->fields)
            states.insert(field->id, evaluation.evaluateField(*field));
    return states;
}

bool TemplateRuleEvaluator::matches(const FieldRuleCondition& condition, const FieldTestValue* value)
{
    RuleValueFacts facts(value);
    LowerScratch scratch;
    return matchesFacts(condition, facts, scratch);
}

QString TemplateRuleEvaluator::asText(const FieldTestValue* value)
{
    QString text;
    RuleValueFacts::appendText(text, value);
    return text;
}

std::optional<double> TemplateRuleEvaluator::number(QStringView text)
{
    return parseDecimal(text);
}

} // namespace formloom
