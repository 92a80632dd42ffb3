/*
 * Maps rule actions and rule logic to and from the names files store, and makes deep copies of
 * conditions, rule groups and fields. Reading never fails: an absent, non-text or unmatched value
 * becomes show or all. Copying rebuilds every shared rule object, so editing the copy's rules
 * leaves the original's untouched.
 */
#include "models/template_field_model.h"

#include "core/json_reader.h"

#include <rapidjson/document.h>

namespace formloom {

QString RuleActionX::name(RuleAction action)
{
    switch (action) {
    case RuleAction::show:
        return QStringLiteral("show");
    case RuleAction::hide:
        return QStringLiteral("hide");
    case RuleAction::enable:
        return QStringLiteral("enable");
    case RuleAction::disable:
        return QStringLiteral("disable");
    case RuleAction::makeRequired:
        return QStringLiteral("makeRequired");
    case RuleAction::makeOptional:
        return QStringLiteral("makeOptional");
    case RuleAction::makeReadOnly:
        return QStringLiteral("makeReadOnly");
    case RuleAction::makeEditable:
        return QStringLiteral("makeEditable");
    case RuleAction::filterOptions:
        return QStringLiteral("filterOptions");
    }
    // Reached only for a value outside the declared enumerators, such as one cast from an integer;
    // the name is then empty.
    return {};
}

RuleAction RuleActionX::fromName(const QString& text)
{
    // Linear over the nine actions, comparing case-sensitively, so "Hide" or "hide " falls through
    // to show.
    for (RuleAction action : kRuleActions) {
        if (name(action) == text)
            return action;
    }
    return RuleAction::show;
}

RuleAction RuleActionX::fromJson(const rapidjson::Value* value)
{
    if (value == nullptr || !value->IsString())
        return RuleAction::show;
    // A present text goes through fromName, so any unmatched text also gives show.
    return fromName(jsonString(*value));
}

QString RuleLogicX::name(RuleLogic logic)
{
    return logic == RuleLogic::any ? QStringLiteral("any") : QStringLiteral("all");
}

RuleLogic RuleLogicX::fromJson(const rapidjson::Value* value)
{
    // The comparison is exact, so "ANY" or " any" reads as all.
    if (value != nullptr && value->IsString() && jsonString(*value) == QLatin1String("any"))
        return RuleLogic::any;
    return RuleLogic::all;
}

std::shared_ptr<FieldRuleCondition> FieldRuleCondition::copy() const
{
    return std::make_shared<FieldRuleCondition>(*this);
}

std::shared_ptr<FieldRuleGroup> FieldRuleGroup::copy() const
{
    // Built member by member rather than copied, so the conditions vector gets new objects instead
    // of the shared pointers of this group.
    auto group = std::make_shared<FieldRuleGroup>();
    group->logic = logic;
    group->action = action;
    group->allowedOptions = allowedOptions;
    group->conditions.reserve(conditions.size());
    for (const FieldRuleConditionPtr& condition : conditions)
        group->conditions.push_back(condition->copy());
    return group;
}

std::shared_ptr<TemplateFieldModel> TemplateFieldModel::copyWithNewId(const QString& newId) const
{
    // The member-wise copy takes every value, but its rules vector still points at this field's
    // rule groups until they are replaced below.
    auto field = std::make_shared<TemplateFieldModel>(*this);
    field->id = newId;
    // The label is appended to as it stands: "Depth" becomes "Depth Copy", and copying a copy
    // gives "Depth Copy Copy".
    field->label = label + QStringLiteral(" Copy");
    // The plain copy above shares the rule objects; give the copy its own.
    field->rules.clear();
    field->rules.reserve(rules.size());
    // Each group's copy copies its conditions too, so no group or condition object is shared with
    // the original.
    for (const FieldRuleGroupPtr& group : rules)
        field->rules.push_back(group->copy());
    return field;
}

} // namespace formloom
