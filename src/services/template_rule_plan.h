#pragma once
// A template's rules compiled once for repeated evaluation, as the live preview evaluates
// them on every keystroke: each condition knows the slot of the field it tests, its
// operator, its lower-cased value and its number; each field its starting flags, its fixed
// explanation lines and its filtered option lists. Evaluating a plan gives exactly what
// TemplateRuleEvaluator gives for the template it was compiled from. Immutable after
// construction, so one plan serves any number of threads.
#include "services/template_rule_evaluator.h"
#include "services/template_rule_steps.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace formloom {

class TemplateRulePlan {
public:
    // The plan of the template's active feature (empty when it has none). The plan keeps no
    // reference to the model.
    explicit TemplateRulePlan(const TemplateModel& model);

    // The state of every field for the test values, as TemplateRuleEvaluator::evaluate gives it.
    PreviewFieldStateMap evaluate(const FieldTestValues& values) const;

private:
    struct Condition {
        std::uint32_t slot;
        rule_steps::Operator op;
        QString loweredValue;
        std::optional<double> wanted;
    };
    struct Group {
        std::uint32_t firstCondition;
        std::uint32_t conditionEnd;
        bool all;
        bool filtersOptions;
        QString matchedLine;
        QString unmatchedLine;
        RuleAction action;
        QStringList allowedOptions; // the field's options this group keeps when it matches
    };
    struct Field {
        qsizetype stateIndex;
        std::uint32_t firstGroup;
        std::uint32_t groupEnd;
        rule_steps::FieldFlags flags;
        QStringList startLines;
        // The whole explanation for each outcome of the groups (bit g set: group g matched),
        // for fields with few groups, so an evaluation shares a list instead of building one.
        std::vector<QStringList> explanations;
        QStringList options;
        std::int64_t parentSlot = -1; // the slot whose text chooses the options, or -1
        QHash<QString, QStringList> optionsByParent;
    };

    std::uint32_t slotOf(const QString& fieldId);

    std::vector<QString> slotIds_;
    QHash<QString, std::uint32_t> slotIndex_;
    std::vector<Condition> conditions_;
    std::vector<Group> groups_;
    std::vector<Field> fields_;
    PreviewFieldStateMap emptyStates_; // every field id in its place, with default states
};

} // namespace formloom
