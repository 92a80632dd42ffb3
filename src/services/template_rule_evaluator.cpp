#include "services/template_rule_evaluator.h"

#include "core/number_format.h"
#include "core/text_util.h"

#include <charconv>
#include <string>
#include <vector>

namespace formloom {

namespace {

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

// Operator names are matched exactly after trimming; anything unknown compares as equals.
Operator operatorOf(QStringView name)
{
    static constexpr struct {
        QLatin1StringView name;
        Operator op;
    } kNames[] = {
        {QLatin1StringView("equals"), Operator::equals},
        {QLatin1StringView("notEquals"), Operator::notEquals},
        {QLatin1StringView("doesNotEqual"), Operator::notEquals},
        {QLatin1StringView("contains"), Operator::contains},
        {QLatin1StringView("notContains"), Operator::notContains},
        {QLatin1StringView("doesNotContain"), Operator::notContains},
        {QLatin1StringView("greaterThan"), Operator::greaterThan},
        {QLatin1StringView("greaterThanOrEqual"), Operator::greaterThanOrEqual},
        {QLatin1StringView("greaterThanOrEqualTo"), Operator::greaterThanOrEqual},
        {QLatin1StringView("lessThan"), Operator::lessThan},
        {QLatin1StringView("lessThanOrEqual"), Operator::lessThanOrEqual},
        {QLatin1StringView("lessThanOrEqualTo"), Operator::lessThanOrEqual},
        {QLatin1StringView("isEmpty"), Operator::isEmpty},
        {QLatin1StringView("isNotEmpty"), Operator::isNotEmpty},
    };
    for (const auto& entry : kNames)
        if (name == entry.name)
            return entry.op;
    return Operator::equals;
}

void appendAsText(QString& out, const FieldTestValue* value)
{
    if (value == nullptr || value->isNull())
        return;
    if (value->kind() != FieldTestValue::Kind::list) {
        value->appendTextForm(out);
        return;
    }
    bool first = true;
    for (const FieldTestValue& element : value->list()) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        element.appendTextForm(out);
    }
}

// What the conditions need of one test value, each worked out on first use, so a value
// that many conditions test is converted, lower-cased and parsed once per evaluation.
class ValueFacts {
public:
    explicit ValueFacts(const FieldTestValue* value = nullptr) : value_(value) {}

    const QString& text()
    {
        if (!hasText_) {
            hasText_ = true;
            if (value_ != nullptr && value_->kind() == FieldTestValue::Kind::text)
                text_ = value_->text();
            else
                appendAsText(text_, value_);
        }
        return text_;
    }
    const QString& lowerText()
    {
        if (!hasLower_) {
            hasLower_ = true;
            lower_ = text().toLower();
        }
        return lower_;
    }
    bool isBlank()
    {
        if (!hasBlank_) {
            hasBlank_ = true;
            blank_ = trimWhiteSpaceView(text()).isEmpty();
        }
        return blank_;
    }
    const std::optional<double>& number()
    {
        if (!hasNumber_) {
            hasNumber_ = true;
            number_ = parseDecimal(text());
        }
        return number_;
    }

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

// Buffers reused by every condition of one evaluation.
struct Scratch {
    std::u16string ascii;
    QString unicode;
};

// `text` lower-cased with full Unicode rules. Plain ASCII, the common case, is lowered
// into the reused buffer or returned as it is, without allocating.
QStringView lowered(QStringView text, Scratch& scratch)
{
    bool ascii = true;
    bool hasUpper = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        hasUpper = hasUpper || (u >= 'A' && u <= 'Z');
    }
    if (!ascii) {
        scratch.unicode = text.toString().toLower();
        return scratch.unicode;
    }
    if (!hasUpper)
        return text;
    scratch.ascii.assign(text.utf16(), static_cast<size_t>(text.size()));
    for (char16_t& u : scratch.ascii)
        if (u >= 'A' && u <= 'Z')
            u = static_cast<char16_t>(u + ('a' - 'A'));
    return QStringView(scratch.ascii);
}

bool matchesFacts(const FieldRuleCondition& condition, ValueFacts& facts, Scratch& scratch)
{
    const Operator op = operatorOf(trimWhiteSpaceView(condition.operatorName));
    const QStringView conditionValue = trimWhiteSpaceView(condition.value);
    switch (op) {
    case Operator::equals:
        return QStringView(facts.lowerText()) == lowered(conditionValue, scratch);
    case Operator::notEquals:
        return QStringView(facts.lowerText()) != lowered(conditionValue, scratch);
    case Operator::contains:
        return QStringView(facts.lowerText()).contains(lowered(conditionValue, scratch));
    case Operator::notContains:
        return !QStringView(facts.lowerText()).contains(lowered(conditionValue, scratch));
    case Operator::isEmpty:
        return facts.isBlank();
    case Operator::isNotEmpty:
        return !facts.isBlank();
    case Operator::greaterThan:
    case Operator::greaterThanOrEqual:
    case Operator::lessThan:
    case Operator::lessThanOrEqual:
        break;
    }
    const std::optional<double>& fieldNumber = facts.number();
    if (!fieldNumber)
        return false;
    const std::optional<double> wanted = parseDecimal(conditionValue);
    if (!wanted)
        return false;
    // IEEE comparisons are false whenever NaN takes part, as the rules require.
    switch (op) {
    case Operator::greaterThan:
        return *fieldNumber > *wanted;
    case Operator::greaterThanOrEqual:
        return *fieldNumber >= *wanted;
    case Operator::lessThan:
        return *fieldNumber < *wanted;
    case Operator::lessThanOrEqual:
        return *fieldNumber <= *wanted;
    default:
        return false;
    }
}

QLatin1StringView actionLabel(RuleAction action)
{
    switch (action) {
    case RuleAction::show:
        return QLatin1StringView("Show field");
    case RuleAction::hide:
        return QLatin1StringView("Hide field");
    case RuleAction::enable:
        return QLatin1StringView("Enable field");
    case RuleAction::disable:
        return QLatin1StringView("Disable field");
    case RuleAction::makeRequired:
        return QLatin1StringView("Make required");
    case RuleAction::makeOptional:
        return QLatin1StringView("Make optional");
    case RuleAction::makeReadOnly:
        return QLatin1StringView("Make read-only");
    case RuleAction::makeEditable:
        return QLatin1StringView("Make editable");
    case RuleAction::filterOptions:
        return QLatin1StringView("Filter dropdown options");
    }
    return QLatin1StringView();
}

// Builds one explanation line on the stack, so each line costs one allocation.
class LineBuilder {
public:
    LineBuilder& operator<<(QLatin1StringView text)
    {
        for (char c : text)
            if (size_ < kCapacity)
                buffer_[size_++] = static_cast<char16_t>(static_cast<unsigned char>(c));
        return *this;
    }
    LineBuilder& operator<<(QStringView text)
    {
        for (QChar c : text)
            if (size_ < kCapacity)
                buffer_[size_++] = c.unicode();
        return *this;
    }
    LineBuilder& operator<<(size_t number)
    {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        return *this << QLatin1StringView(digits, written.ptr - digits);
    }
    QString text() const { return QStringView(buffer_, static_cast<qsizetype>(size_)).toString(); }

private:
    // Longer than the longest line: "Rule " with a 20-digit number and the longest label.
    static constexpr size_t kCapacity = 96;
    char16_t buffer_[kCapacity];
    size_t size_ = 0;
};

QString baseLine(bool visible, bool enabled, bool required, bool readOnly)
{
    LineBuilder line;
    line << QLatin1StringView("Base: ") << (visible ? QLatin1StringView("visible") : QLatin1StringView("hidden"))
         << QLatin1StringView(", ") << (enabled ? QLatin1StringView("enabled") : QLatin1StringView("disabled"))
         << QLatin1StringView(", ") << (required ? QLatin1StringView("required") : QLatin1StringView("optional"))
         << QLatin1StringView(", ") << (readOnly ? QLatin1StringView("read-only") : QLatin1StringView("editable"));
    return line.text();
}

QString ruleLine(size_t number, const FieldRuleGroup& group, bool matched)
{
    LineBuilder line;
    line << QLatin1StringView("Rule ") << number << QLatin1StringView(": ")
         << (group.logic == RuleLogic::all ? QLatin1StringView("AND ") : QLatin1StringView("OR "))
         << actionLabel(group.action) << QStringView(u" \u2014 ")
         << (matched ? QLatin1StringView("matched.") : QLatin1StringView("not matched."));
    return line.text();
}

// The options, in their order, that `keep` accepts.
template <typename Keep>
QStringList optionsWhere(const QStringList& options, Keep keep)
{
    QStringList kept;
    kept.reserve(options.size());
    for (const QString& option : options)
        if (keep(option))
            kept.append(option);
    return kept;
}

bool hasAction(const TemplateFieldModel& field, RuleAction action)
{
    for (const FieldRuleGroupPtr& group : field.rules)
        if (group->action == action)
            return true;
    return false;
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

    ValueFacts& factsOf(const QString& fieldId)
    {
        const qsizetype at = values_.indexOf(fieldId);
        return at < 0 ? absent_ : facts_[static_cast<size_t>(at)];
    }

    PreviewFieldState evaluateField(const TemplateFieldModel& field);

private:
    bool groupMatches(const FieldRuleGroup& group);

    const FieldTestValues& values_;
    std::vector<ValueFacts> facts_;
    ValueFacts absent_;
    Scratch scratch_;
};

bool Evaluation::groupMatches(const FieldRuleGroup& group)
{
    if (group.conditions.empty())
        return false;
    const bool all = group.logic == RuleLogic::all;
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
    bool visible = field.visible;
    bool required = field.isRequired;
    bool readOnly = field.readOnly;
    bool enabled = !field.readOnly;
    state.options = field.options;

    if (field.dependsOnFieldId && !field.optionParentValues.isEmpty()) {
        const QString& parent = factsOf(*field.dependsOnFieldId).text();
        if (parent.isEmpty()) {
            state.options.clear();
        } else {
            state.options = optionsWhere(field.options, [&](const QString& option) {
                const std::optional<QString> parentValue = field.optionParentValues.value(option);
                return parentValue && *parentValue == parent;
            });
        }
    }

    state.explanation.reserve(static_cast<qsizetype>(5 + field.rules.size()));
    state.explanation.append(baseLine(visible, enabled, required, readOnly));

    if (hasAction(field, RuleAction::show)) {
        visible = false;
        state.explanation.append(
            QStringLiteral("A Show rule exists, so the field starts hidden until a Show rule matches."));
    }
    if (hasAction(field, RuleAction::enable)) {
        enabled = false;
        state.explanation.append(
            QStringLiteral("An Enable rule exists, so the field starts disabled until an Enable rule matches."));
    }
    if (hasAction(field, RuleAction::makeRequired)) {
        required = false;
        state.explanation.append(
            QStringLiteral("A Make required rule exists, so the field starts optional until it matches."));
    }
    if (hasAction(field, RuleAction::makeEditable)) {
        readOnly = true;
        enabled = false;
        state.explanation.append(
            QStringLiteral("A Make editable rule exists, so the field starts read-only until it matches."));
    }

    size_t number = 0;
    for (const FieldRuleGroupPtr& groupPtr : field.rules) {
        const FieldRuleGroup& group = *groupPtr;
        const bool matched = groupMatches(group);
        state.explanation.append(ruleLine(++number, group, matched));
        if (!matched)
            continue;
        switch (group.action) {
        case RuleAction::show:
            visible = true;
            break;
        case RuleAction::hide:
            visible = false;
            break;
        case RuleAction::enable:
            enabled = true;
            readOnly = false;
            break;
        case RuleAction::disable:
            enabled = false;
            break;
        case RuleAction::makeRequired:
            required = true;
            break;
        case RuleAction::makeOptional:
            required = false;
            break;
        case RuleAction::makeReadOnly:
            readOnly = true;
            enabled = false;
            break;
        case RuleAction::makeEditable:
            readOnly = false;
            enabled = true;
            break;
        case RuleAction::filterOptions:
            state.options = optionsWhere(field.options,
                                         [&](const QString& option) { return group.allowedOptions.contains(option); });
            break;
        }
    }

    state.visible = visible;
    state.required = required;
    state.readOnly = readOnly;
    state.enabled = enabled && !readOnly;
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

    Evaluation evaluation(values);
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& field : section->fields)
            states.insert(field->id, evaluation.evaluateField(*field));
    return states;
}

bool TemplateRuleEvaluator::matches(const FieldRuleCondition& condition, const FieldTestValue* value)
{
    ValueFacts facts(value);
    Scratch scratch;
    return matchesFacts(condition, facts, scratch);
}

QString TemplateRuleEvaluator::asText(const FieldTestValue* value)
{
    QString text;
    appendAsText(text, value);
    return text;
}

std::optional<double> TemplateRuleEvaluator::number(QStringView text)
{
    return parseDecimal(text);
}

} // namespace formloom
