#pragma once
// What rule conditions need of one test value (its comparison text, lower-cased text,
// blankness and number), each worked out on first use, so a value that many conditions
// test is converted, lower-cased and parsed once per evaluation.
#include "services/field_test_value.h"

#include <QString>

#include <optional>

namespace formloom {

class RuleValueFacts {
public:
    // Facts of `value` (nullptr: the field has no value); the value must outlive them.
    explicit RuleValueFacts(const FieldTestValue* value = nullptr) : value_(value) {}

    // The comparison text: "" for none or null, "true"/"false", a list's element texts
    // joined by "," without blanks, otherwise the value's text form.
    const QString& text();
    // The comparison text lower-cased with full Unicode rules.
    const QString& lowerText();
    // Whether the comparison text is empty after trimming.
    bool isBlank();
    // The comparison text parsed as a decimal number, or empty.
    const std::optional<double>& number();

    // Appends the comparison text of `value` to `out`.
    static void appendText(QString& out, const FieldTestValue* value);

private:
    const FieldTestValue* value_;
    bool hasText_ = false;
    bool hasLower_ = false;
    bool hasBlank_ = false;
    bool hasNumber_ = false;
    bool blank_ = false;
    QString text_;
    QString lower_;
    std::optional<double> number_;
};

} // namespace formloom
