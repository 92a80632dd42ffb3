/*
 * Each accessor fills its cache once, guarded by its own has-flag, and lowerText, isBlank and
 * number all build on text(), so whichever is asked for first converts the value and every later
 * call reuses the result.
 */
#include "services/rule_value_facts.h"

#include "core/number_format.h"
#include "core/text_util.h"

namespace formloom {

void RuleValueFacts::appendText(QString& out, const FieldTestValue* value)
{
    if (value == nullptr || value->isNull())
        return;
    if (value->kind() != FieldTestValue::Kind::list) {
        value->appendTextForm(out);
        return;
    }
    // Elements are joined with a bare comma, so a list of "a" and "b" gives "a,b", and an empty
    // list appends nothing.
    bool first = true;
    for (const FieldTestValue& element : value->list()) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        element.appendTextForm(out);
    }
}

const QString& RuleValueFacts::text()
{
    if (!hasText_) {
        hasText_ = true;
        if (value_ != nullptr && value_->kind() == FieldTestValue::Kind::text)
            text_ = value_->text();
        else
            appendText(text_, value_);
    }
    return text_;
}

const QString& RuleValueFacts::lowerText()
{
    if (!hasLower_) {
        hasLower_ = true;
        lower_ = text().toLower();
    }
    return lower_;
}

bool RuleValueFacts::isBlank()
{
    if (!hasBlank_) {
        hasBlank_ = true;
        blank_ = trimWhiteSpaceView(text()).isEmpty();
    }
    return blank_;
}

const std::optional<double>& RuleValueFacts::number()
{
    if (!hasNumber_) {
        hasNumber_ = true;
        number_ = parseDecimal(text());
    }
    return number_;
}

} // namespace formloom
