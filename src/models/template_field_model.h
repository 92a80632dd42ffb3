#pragma once
// A form field with its validators, options and conditional rule groups, and the result
// of evaluating its rules. Model objects have identity: they are held through shared
// pointers and compared by address, never by content.
#include "models/ordered_string_map.h"
#include "models/template_field_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <rapidjson/fwd.h>

namespace formloom {

class JsonWriter;

// How a rule group combines its conditions.
enum class RuleLogic { all, any };

// What a rule group does to its field when it matches.
enum class RuleAction {
    show,
    hide,
    enable,
    disable,
    makeRequired,
    makeOptional,
    makeReadOnly,
    makeEditable,
    filterOptions
};

inline constexpr std::array<RuleAction, 9> kRuleActions = {
    RuleAction::show,         RuleAction::hide,         RuleAction::enable,
    RuleAction::disable,      RuleAction::makeRequired, RuleAction::makeOptional,
    RuleAction::makeReadOnly, RuleAction::makeEditable, RuleAction::filterOptions,
};

struct RuleActionX {
    // The action's name as files store it ("makeRequired").
    static QString name(RuleAction action);
    // The action whose name equals the text exactly; show otherwise (also when absent).
    static RuleAction fromJson(const rapidjson::Value* value);
    static RuleAction fromName(const QString& name);
};

struct RuleLogicX {
    // "all" or "any".
    static QString name(RuleLogic logic);
    // any only for the exact text "any"; all for everything else, absent included.
    static RuleLogic fromJson(const rapidjson::Value* value);
};

// One condition: the field whose value is tested, an operator name and a comparison value.
struct FieldRuleCondition {
    QString fieldId;
    QString operatorName; // the file key "operator"; any text is kept
    QString value;

    // A new condition with the same three texts.
    std::shared_ptr<FieldRuleCondition> copy() const;

    void toJson(JsonWriter& writer) const;
    static std::shared_ptr<FieldRuleCondition> fromJson(const rapidjson::Value& object);
};

using FieldRuleConditionPtr = std::shared_ptr<FieldRuleCondition>;

// One conditional rule of a field.
struct FieldRuleGroup {
    std::vector<FieldRuleConditionPtr> conditions;
    RuleLogic logic = RuleLogic::all;
    RuleAction action = RuleAction::show;
    QStringList allowedOptions; // used by filterOptions only, kept under every action

    // A new group with the same logic and action, a copy of each condition and its own
    // list of allowed options.
    std::shared_ptr<FieldRuleGroup> copy() const;

    void toJson(JsonWriter& writer) const;
    static std::shared_ptr<FieldRuleGroup> fromJson(const rapidjson::Value& object);
};

using FieldRuleGroupPtr = std::shared_ptr<FieldRuleGroup>;

// One form field.
struct TemplateFieldModel {
    QString id;
    QString label;
    TemplateFieldType type = TemplateFieldType::text;
    QString hint;
    QString helperText;
    std::optional<QString> defaultValue; // "Yes" or "No" for a checkbox field
    QStringList options;
    std::optional<QString> dependsOnFieldId;
    OrderedStringMap optionParentValues; // option -> parent value under which it is offered
    bool isRequired = false;             // the file key "required"
    bool visible = true;
    bool readOnly = false;
    QString requiredMessage;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<std::int64_t> minimumLength;
    std::optional<std::int64_t> maximumLength;
    QString pattern;
    std::vector<FieldRuleGroupPtr> rules;

    // A deep copy under `newId`, labelled with " Copy" appended. Options, parent values,
    // rule groups and conditions are the copy's own; field references are kept as they are.
    std::shared_ptr<TemplateFieldModel> copyWithNewId(const QString& newId) const;

    // Writes the field object. Throws JsonWriteError for a non-finite minimum or maximum.
    void toJson(JsonWriter& writer) const;
    static std::shared_ptr<TemplateFieldModel> fromJson(const rapidjson::Value& object);
};

using TemplateFieldPtr = std::shared_ptr<TemplateFieldModel>;

// The evaluated state of one field for the live preview.
struct PreviewFieldState {
    bool visible = true;
    bool enabled = true;
    bool required = false;
    bool readOnly = false;
    QStringList explanation; // lines for the rule debugger
    QStringList options;     // options offered now
};

} // namespace formloom
