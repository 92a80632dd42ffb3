/*
 * Holds the steps that TemplateRuleEvaluator and TemplateRulePlan both run, in the same order, so
 * their results agree. These steps name operators, lower-case text, test one condition against a
 * value's facts, derive a field's starting flags and apply actions to them. They also turn flags
 * into a preview state and build explanation lines and option lists. Explanation lines are
 * assembled by LineBuilder in a fixed UTF-16 buffer.
 */
#include "services/template_rule_steps.h"

#include <charconv>

namespace formloom::rule_steps {

namespace {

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
    // Reached only for a value outside the enumerators, and the line then has no label.
    return QLatin1StringView();
}

// Builds one explanation line on the stack, so each line costs one allocation.
class LineBuilder {
public:
    // Each Latin-1 byte becomes one UTF-16 unit, and anything past kCapacity is dropped.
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
        // 24 chars hold the 20 digits of the largest 64-bit size_t.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        return *this << QLatin1StringView(digits, written.ptr - digits);
    }
    QString text() const { return QStringView(buffer_, static_cast<qsizetype>(size_)).toString(); }

private:
    // Longer than the longest line: "Rule " with a 20-digit number and the longest label.
    static constexpr size_t kCapacity = 96;
    // By count, "Rule " is 5, the digits 20, ": " 2, "AND " 4, the filter label 23, the dash with
    // its spaces 3 and "not matched." 12, which makes 69 units.
    char16_t buffer_[kCapacity];
    size_t size_ = 0;
};

// Reads the four flags in a fixed order, e.g. "Base: visible, enabled, optional, editable".
QString baseLine(const FieldFlags& flags)
{
    LineBuilder line;
    line << QLatin1StringView("Base: ") << (flags.visible ? QLatin1StringView("visible") : QLatin1StringView("hidden"))
         << QLatin1StringView(", ") << (flags.enabled ? QLatin1StringView("enabled") : QLatin1StringView("disabled"))
         << QLatin1StringView(", ") << (flags.required ? QLatin1StringView("required") : QLatin1StringView("optional"))
         << QLatin1StringView(", ")
         << (flags.readOnly ? QLatin1StringView("read-only") : QLatin1StringView("editable"));
    return line.text();
}

bool hasAction(const TemplateFieldModel& field, RuleAction action)
{
    for (const FieldRuleGroupPtr& group : field.rules)
        if (group->action == action)
            return true;
    return false;
}

} // namespace

// Names match exactly, so case matters and callers trim first. Several spellings share an
// operator, and any unknown name acts as equals.
Operator operatorOf(QStringView operatorName)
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
        if (operatorName == entry.name)
            return entry.op;
    return Operator::equals;
}

// Only the four ordering operators compare numbers. equals compares lower-cased text, so "1.0"
// does not equal "1".
bool comparesNumbers(Operator op)
{
    return op == Operator::greaterThan || op == Operator::greaterThanOrEqual || op == Operator::lessThan ||
           op == Operator::lessThanOrEqual;
}

// The view stays valid until scratch is next used or text goes away. Non-ASCII text gets Qt's full
// Unicode lower-casing. ASCII text without capitals is returned as it is, with no copy. Other
// ASCII text has A to Z folded in scratch.ascii, so "Yes" becomes "yes".
QStringView lowered(QStringView text, LowerScratch& scratch)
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

bool holds(Operator op, RuleValueFacts& facts, QStringView loweredValue, const std::optional<double>& wanted)
{
    switch (op) {
    case Operator::equals:
        // Text operators compare the value's lower-cased text with the already lower-cased
        // condition value, so matching ignores case.
        return QStringView(facts.lowerText()) == loweredValue;
    case Operator::notEquals:
        return QStringView(facts.lowerText()) != loweredValue;
    case Operator::contains:
        return QStringView(facts.lowerText()).contains(loweredValue);
    case Operator::notContains:
        return !QStringView(facts.lowerText()).contains(loweredValue);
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
    // An ordering test fails when either side is not a number, so an empty field is neither
    // greater nor less than anything.
    if (!fieldNumber || !wanted)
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

FieldFlags startingFlags(const TemplateFieldModel& field, QStringList& lines)
{
    // enabled starts as the opposite of readOnly, and the base line shows these flags before any
    // rule adjusts them.
    FieldFlags flags{field.visible, !field.readOnly, field.isRequired, field.readOnly};
    lines.append(baseLine(flags));
    // A field with a Show, Enable, Make required or Make editable rule starts in the opposite
    // state, so that rule must match to reach its state. Hide, Disable and the other actions leave
    // the start alone.
    if (hasAction(field, RuleAction::show)) {
        flags.visible = false;
        lines.append(QStringLiteral("A Show rule exists, so the field starts hidden until a Show rule matches."));
    }
    if (hasAction(field, RuleAction::enable)) {
        flags.enabled = false;
        lines.append(
            QStringLiteral("An Enable rule exists, so the field starts disabled until an Enable rule matches."));
    }
    if (hasAction(field, RuleAction::makeRequired)) {
        flags.required = false;
        lines.append(QStringLiteral("A Make required rule exists, so the field starts optional until it matches."));
    }
    // Make editable starts the field read-only as well as disabled.
    if (hasAction(field, RuleAction::makeEditable)) {
        flags.readOnly = true;
        flags.enabled = false;
        lines.append(QStringLiteral("A Make editable rule exists, so the field starts read-only until it matches."));
    }
    return flags;
}

void applyAction(RuleAction action, FieldFlags& flags)
{
    switch (action) {
    case RuleAction::show:
        flags.visible = true;
        break;
    case RuleAction::hide:
        flags.visible = false;
        break;
    // Enable also clears read-only and Make read-only also disables, so each of these moves both
    // flags; Disable alone leaves read-only as it was.
    case RuleAction::enable:
        flags.enabled = true;
        flags.readOnly = false;
        break;
    case RuleAction::disable:
        flags.enabled = false;
        break;
    case RuleAction::makeRequired:
        flags.required = true;
        break;
    case RuleAction::makeOptional:
        flags.required = false;
        break;
    case RuleAction::makeReadOnly:
        flags.readOnly = true;
        flags.enabled = false;
        break;
    case RuleAction::makeEditable:
        flags.readOnly = false;
        flags.enabled = true;
        break;
    // Options are filtered by the callers, not through flags.
    case RuleAction::filterOptions:
        break;
    }
}

void finish(const FieldFlags& flags, PreviewFieldState& state)
{
    state.visible = flags.visible;
    state.required = flags.required;
    state.readOnly = flags.readOnly;
    // A read-only field is never reported as enabled, whatever the enabled flag says.
    state.enabled = flags.enabled && !flags.readOnly;
}

// Gives, for example, "Rule 2: OR Hide field — not matched."
QString ruleLine(size_t number, const FieldRuleGroup& group, bool matched)
{
    LineBuilder line;
    line << QLatin1StringView("Rule ") << number << QLatin1StringView(": ")
         << (group.logic == RuleLogic::all ? QLatin1StringView("AND ") : QLatin1StringView("OR "))
         << actionLabel(group.action) << QStringView(u" \u2014 ")
         << (matched ? QLatin1StringView("matched.") : QLatin1StringView("not matched."));
    return line.text();
}

// Keeps the field's order and any duplicates. Allowed names that are not among the options are
// ignored.
QStringList optionsAllowed(const QStringList& options, const QStringList& allowed)
{
    QStringList kept;
    kept.reserve(options.size());
    for (const QString& option : options)
        if (allowed.contains(option))
            kept.append(option);
    return kept;
}

// Needs both a parent id and at least one option mapped to a parent value.
bool hasParentOptions(const TemplateFieldModel& field)
{
    return field.dependsOnFieldId && !field.optionParentValues.isEmpty();
}

QStringList optionsUnderParent(const TemplateFieldModel& field, const QString& parent)
{
    QStringList kept;
    // An empty parent text offers no options at all, not all of them.
    if (parent.isEmpty())
        return kept;
    for (const QString& option : field.options) {
        const std::optional<QString> parentValue = field.optionParentValues.value(option);
        // An exact, case-sensitive comparison, unlike rule conditions.
        if (parentValue && *parentValue == parent)
            kept.append(option);
    }
    return kept;
}

} // namespace formloom::rule_steps
