#pragma once
// Evaluates a template's conditional rules for a set of test values, the way the field
// app does while a form is filled in, with plain-language lines that explain the outcome.
// Stateless and free of side effects: one constant instance serves every caller, and the
// live preview calls it on every keystroke.
#include "core/ordered_hash_map.h"
#include "models/template_model.h"
#include "services/field_test_value.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace formloom {

// Field states keyed by field id, in the order the fields were first met.
using PreviewFieldStateMap = OrderedHashMap<PreviewFieldState>;

class TemplateRuleEvaluator {
public:
    // The state of every field of the template's active feature, section by section and
    // field by field. A later field with an id already seen replaces that id's state in
    // its first place. Empty when the template has no feature. Changes nothing.
    PreviewFieldStateMap evaluate(const TemplateModel& model, const FieldTestValues& values) const;

    // Whether one condition holds for a test value (nullptr: the field has no value).
    static bool matches(const FieldRuleCondition& condition, const FieldTestValue* value);

    // The comparison text of a test value: "" for none or null, "true"/"false", a list's
    // element texts joined by "," without blanks, otherwise the value's text form.
    static QString asText(const FieldTestValue* value);

    // The text trimmed and parsed as a decimal number (NaN and Infinity included), or empty.
    static std::optional<double> number(QStringView text);
};

} // namespace formloom
