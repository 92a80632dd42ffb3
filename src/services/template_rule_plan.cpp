/*
 * Compiles the active feature's rules into flat arrays. Every field id seen gets a numbered slot,
 * and conditions and groups lie in contiguous vectors, each group naming its range of conditions
 * and each field its range of groups. Construction does all the work that does not depend on test
 * values: operators, lowered or parsed condition values, explanation lines, filtered option lists
 * and, for fields with few groups, the whole explanation of every outcome. evaluate builds one
 * facts object per slot, then writes each field's result into a copy of emptyStates_ at that
 * field's index.
 */
#include "services/template_rule_plan.h"

#include "core/number_format.h"
#include "core/text_util.h"
#include "services/rule_value_facts.h"

namespace formloom {

using namespace rule_steps;

namespace {

// Fields with at most this many groups share explanations made in advance (2^n lists each).
constexpr std::uint32_t kMaxSharedExplanationGroups = 4;

} // namespace

// Slots are handed out in order of first use, and a repeated id gets its old slot, so slotIds_ and
// slotIndex_ stay in step: fields a and b take 0 and 1, and a condition on x then takes 2.
std::uint32_t TemplateRulePlan::slotOf(const QString& fieldId)
{
    const auto found = slotIndex_.constFind(fieldId);
    if (found != slotIndex_.constEnd())
        return found.value();
    const auto slot = static_cast<std::uint32_t>(slotIds_.size());
    slotIds_.push_back(fieldId);
    slotIndex_.insert(fieldId, slot);
    return slot;
}

TemplateRulePlan::TemplateRulePlan(const TemplateModel& model)
{
    const TemplateFeaturePtr feature = model.peekActiveFeature();
    if (!feature)
        return;
    // Field ids take the first slots in field order, so test values kept in the same order
    // are found by position.
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& field : section->fields) {
            slotOf(field->id);
            // A duplicate field id keeps its first place, so both fields share one stateIndex and
            // the later field's result is what remains.
            emptyStates_.insert(field->id, PreviewFieldState());
        }

    LowerScratch scratch;
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& fieldPtr : section->fields) {
            const TemplateFieldModel& field = *fieldPtr;
            Field plan;
            plan.stateIndex = emptyStates_.indexOf(field.id);
            plan.flags = startingFlags(field, plan.startLines);
            plan.options = field.options;
            if (hasParentOptions(field)) {
                plan.parentSlot = slotOf(*field.dependsOnFieldId);
                // Options with a missing or empty parent value are left out, since
                // optionsUnderParent never offers them. A parent text with no entry yields an
                // empty list at lookup.
                for (const QString& option : field.options) {
                    const std::optional<QString> parent = field.optionParentValues.value(option);
                    if (parent && !parent->isEmpty())
                        plan.optionsByParent[*parent].append(option);
                }
            }
            plan.firstGroup = static_cast<std::uint32_t>(groups_.size());
            size_t number = 0;
            for (const FieldRuleGroupPtr& groupPtr : field.rules) {
                const FieldRuleGroup& group = *groupPtr;
                ++number;
                Group g{static_cast<std::uint32_t>(conditions_.size()),
                        0,
                        group.logic == RuleLogic::all,
                        group.action == RuleAction::filterOptions,
                        ruleLine(number, group, true),
                        ruleLine(number, group, false),
                        group.action,
                        {}};
                if (g.filtersOptions)
                    g.allowedOptions = optionsAllowed(field.options, group.allowedOptions);
                for (const FieldRuleConditionPtr& condition : group.conditions) {
                    const Operator op = operatorOf(trimWhiteSpaceView(condition->operatorName));
                    const QStringView value = trimWhiteSpaceView(condition->value);
                    // A condition keeps only what its operator needs. The lowered text is copied
                    // because lowered may return a view into the scratch, which the next condition
                    // overwrites.
                    Condition c{slotOf(condition->fieldId), op, {}, std::nullopt};
                    if (comparesNumbers(op))
                        c.wanted = parseDecimal(value);
                    else
                        c.loweredValue = lowered(value, scratch).toString();
                    conditions_.push_back(std::move(c));
                }
                g.conditionEnd = static_cast<std::uint32_t>(conditions_.size());
                groups_.push_back(std::move(g));
            }
            plan.groupEnd = static_cast<std::uint32_t>(groups_.size());
            const std::uint32_t groupCount = plan.groupEnd - plan.firstGroup;
            if (groupCount <= kMaxSharedExplanationGroups) {
                // Bit g of outcome is group g's result. With two groups, outcome 2 (binary 10)
                // gives the start lines, then group 0's unmatched line, then group 1's matched
                // line.
                for (std::uint32_t outcome = 0; outcome < (1u << groupCount); ++outcome) {
                    QStringList lines = plan.startLines;
                    for (std::uint32_t g = 0; g < groupCount; ++g) {
                        const Group& group = groups_[plan.firstGroup + g];
                        lines.append((outcome >> g) & 1 ? group.matchedLine : group.unmatchedLine);
                    }
                    plan.explanations.push_back(std::move(lines));
                }
            }
            fields_.push_back(std::move(plan));
        }
}

PreviewFieldStateMap TemplateRulePlan::evaluate(const FieldTestValues& values) const
{
    std::vector<RuleValueFacts> facts;
    facts.reserve(slotIds_.size());
    for (size_t slot = 0; slot < slotIds_.size(); ++slot) {
        const auto at = static_cast<qsizetype>(slot);
        const FieldTestValue* value = nullptr;
        // When the values are kept in slot order, the entry at the slot's position has the right
        // id and no hash lookup is needed; otherwise the id is looked up by key.
        if (at < values.size() && values.entryAt(at).first == slotIds_[slot])
            value = &values.entryAt(at).second;
        else
            value = values.value(slotIds_[slot]);
        facts.emplace_back(value);
    }

    PreviewFieldStateMap states = emptyStates_;
    for (const Field& field : fields_) {
        PreviewFieldState& state = states.valueAt(field.stateIndex);
        // Reset because duplicate ids share a state, and the later field must start fresh, as in
        // the evaluator.
        state = PreviewFieldState();
        state.options =
            field.parentSlot < 0 ? field.options : field.optionsByParent.value(facts[size_t(field.parentSlot)].text());
        const bool shared = !field.explanations.empty();
        if (!shared) {
            state.explanation.reserve(field.startLines.size() + qsizetype(field.groupEnd - field.firstGroup));
            state.explanation.append(field.startLines);
        }
        std::uint32_t outcome = 0;
        FieldFlags flags = field.flags;
        for (std::uint32_t g = field.firstGroup; g < field.groupEnd; ++g) {
            const Group& group = groups_[g];
            // matched starts at the group's own logic: AND holds until a condition fails and OR
            // fails until one holds, so the first condition that differs decides. An empty group
            // is forced false, since the loop would otherwise leave an AND group true.
            bool matched = group.all;
            if (group.firstCondition == group.conditionEnd)
                matched = false;
            for (std::uint32_t c = group.firstCondition; c < group.conditionEnd; ++c) {
                const Condition& condition = conditions_[c];
                const bool conditionHolds =
                    holds(condition.op, facts[condition.slot], condition.loweredValue, condition.wanted);
                if (conditionHolds != group.all) {
                    matched = conditionHolds;
                    break;
                }
            }
            if (!shared)
                state.explanation.append(matched ? group.matchedLine : group.unmatchedLine);
            if (!matched)
                continue;
            outcome |= 1u << (g - field.firstGroup);
            applyAction(group.action, flags);
            if (group.filtersOptions)
                state.options = group.allowedOptions;
        }
        if (shared)
            state.explanation = field.explanations[outcome];
        finish(flags, state);
    }
    return states;
}

} // namespace formloom
