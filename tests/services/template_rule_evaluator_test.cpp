/*
 * Tests TemplateRuleEvaluator, which turns a template's field rules and a set of test values into
 * a per-field preview state: visibility, enabled, required and read-only flags, the offered
 * dropdown options, and explanation lines. One table drives the flag, explanation and option
 * results for a one-field template; a second table checks each condition operator against field
 * values directly through matches(). The evaluated() helper also compares every result with
 * TemplateRulePlan on the same template, so the two are checked against each other. The remaining
 * tests cover duplicate field ids, choosing the active feature, and the text and number
 * conversions that the comparisons rely on.
 */
#include "services/template_rule_evaluator.h"

#include "services/template_rule_plan.h"
#include "support/preview_field_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace formloom;

namespace {

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

FieldTestValue text(const char* utf8)
{
    return FieldTestValue::fromText(q(utf8));
}

// The operator is stored as raw text; the operator table below shows how loosely names are
// matched.
FieldRuleConditionPtr cond(const char* fieldId, const char* op, const char* value)
{
    auto c = std::make_shared<FieldRuleCondition>();
    c->fieldId = q(fieldId);
    c->operatorName = q(op);
    c->value = q(value);
    return c;
}

// Defaults to AND logic and an empty allowed-option list, which matters only for filterOptions
// groups.
FieldRuleGroupPtr group(RuleAction action, std::vector<FieldRuleConditionPtr> conditions,
                        RuleLogic logic = RuleLogic::all, QStringList allowed = {})
{
    auto g = std::make_shared<FieldRuleGroup>();
    g->action = action;
    g->conditions = std::move(conditions);
    g->logic = logic;
    g->allowedOptions = std::move(allowed);
    return g;
}

// The label is set to the id, so each field is usable without any other setup.
TemplateFieldPtr field(const char* id)
{
    auto f = std::make_shared<TemplateFieldModel>();
    f->id = q(id);
    f->label = f->id;
    return f;
}

// A template whose only feature has one section holding `fields`.
TemplateModel templateWith(std::vector<TemplateFieldPtr> fields)
{
    auto section = std::make_shared<TemplateSectionModel>();
    section->id = QStringLiteral("s");
    section->fields = std::move(fields);
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = QStringLiteral("f");
    feature->sections.push_back(section);
    TemplateModel model;
    model.features.push_back(feature);
    return model;
}

FieldTestValues valuesOf(const std::vector<std::pair<const char*, FieldTestValue>>& pairs)
{
    FieldTestValues values;
    for (const auto& [id, value] : pairs)
        values.insert(q(id), value);
    return values;
}

// Joins the four flags into one string so that a table row can compare them all in one assertion.
std::string flags(const PreviewFieldState& s)
{
    std::string out = s.visible ? "visible" : "hidden";
    out += s.enabled ? " enabled" : " disabled";
    out += s.required ? " required" : " optional";
    out += s.readOnly ? " read-only" : " editable";
    return out;
}

std::vector<std::string> lines(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& line : list)
        out.push_back(line.toStdString());
    return out;
}

// These lines follow the base line in a fixed order (show, enable, required, editable), whatever
// order the rule groups appear in, as the six-group row shows.
const char* const kShowLine = "A Show rule exists, so the field starts hidden until a Show rule matches.";
const char* const kEnableLine = "An Enable rule exists, so the field starts disabled until an Enable rule matches.";
const char* const kRequiredLine = "A Make required rule exists, so the field starts optional until it matches.";
const char* const kEditableLine = "A Make editable rule exists, so the field starts read-only until it matches.";
const char* const kBase = "Base: visible, enabled, optional, editable";

// The evaluator's states, checked against the compiled plan of the same template.
PreviewFieldStateMap evaluated(const TemplateModel& model, const FieldTestValues& values)
{
    // Asserts that the plan and the evaluator agree, then returns the evaluator's result for the
    // caller's own checks.
    PreviewFieldStateMap states = TemplateRuleEvaluator().evaluate(model, values);
    EXPECT_TRUE(testing_support::sameStates(TemplateRulePlan(model).evaluate(values), states));
    return states;
}

} // namespace

TEST(TemplateRuleEvaluator, FieldStatesAndExplanations)
{
    using A = RuleAction;
    const struct Row {
        const char* name;
        // A plain function pointer, so each row's setup is a lambda with no captures.
        void (*setup)(TemplateFieldModel&);
        std::vector<std::pair<const char*, FieldTestValue>> values;
        const char* flags;
        std::vector<std::string> lines;
        std::vector<std::string> options;
    } rows[] = {
        {"default field", [](TemplateFieldModel&) {}, {}, "visible enabled optional editable", {kBase}, {}},
        {"read-only base is disabled",
         [](TemplateFieldModel& f) { f.readOnly = true; },
         {},
         "visible disabled optional read-only",
         {"Base: visible, disabled, optional, read-only"},
         {}},
        {"hidden required base",
         [](TemplateFieldModel& f) {
             // A field whose own flags are hidden and required shows them as its base state, and
             // with no parent field its options pass through unchanged.
             f.visible = false;
             f.isRequired = true;
             f.options = {q("a"), q("b")};
         },
         {},
         "hidden enabled required editable",
         {"Base: hidden, enabled, required, editable"},
         {"a", "b"}},
        {"show rule without conditions never matches",
         [](TemplateFieldModel& f) { f.rules = {group(A::show, {})}; },
         {{"x", text("anything")}},
         "hidden enabled optional editable",
         {kBase, kShowLine, "Rule 1: AND Show field \u2014 not matched."},
         {}},
        {"matched show rule shows",
         [](TemplateFieldModel& f) { f.rules = {group(A::show, {cond("x", "equals", "yes")})}; },
         {{"x", text("YES")}},
         "visible enabled optional editable",
         {kBase, kShowLine, "Rule 1: AND Show field \u2014 matched."},
         {}},
        {"read-only then enable ends editable",
         [](TemplateFieldModel& f) {
             // Both groups match; the Enable group comes later and ends enabled and editable, so
             // enabling also clears read-only.
             f.rules = {group(A::makeReadOnly, {cond("x", "equals", "1")}),
                        group(A::enable, {cond("x", "equals", "1")})};
         },
         {{"x", text("1")}},
         "visible enabled optional editable",
         {kBase, kEnableLine, "Rule 1: AND Make read-only \u2014 matched.", "Rule 2: AND Enable field \u2014 matched."},
         {}},
        {"enable then read-only ends read-only",
         [](TemplateFieldModel& f) {
             // In reverse order the read-only group wins and leaves the field disabled as well as
             // read-only.
             f.rules = {group(A::enable, {cond("x", "equals", "1")}),
                        group(A::makeReadOnly, {cond("x", "equals", "1")})};
         },
         {{"x", text("1")}},
         "visible disabled optional read-only",
         {kBase, kEnableLine, "Rule 1: AND Enable field \u2014 matched.", "Rule 2: AND Make read-only \u2014 matched."},
         {}},
        {"unmatched make editable starts read-only",
         [](TemplateFieldModel& f) { f.rules = {group(A::makeEditable, {cond("x", "equals", "1")})}; },
         {},
         "visible disabled optional read-only",
         {kBase, kEditableLine, "Rule 1: AND Make editable \u2014 not matched."},
         {}},
        {"matched make editable on a read-only base",
         [](TemplateFieldModel& f) {
             // x has no value, so isEmpty matches, and the Make editable group turns a read-only
             // base into an enabled, editable field; left unmatched, the same kind of group makes
             // the field start read-only and disabled.
             f.readOnly = true;
             f.rules = {group(A::makeEditable, {cond("x", "isEmpty", "")})};
         },
         {},
         "visible enabled optional editable",
         {"Base: visible, disabled, optional, read-only", kEditableLine, "Rule 1: AND Make editable \u2014 matched."},
         {}},
        {"existence lines in their order, later groups win, OR logic",
         [](TemplateFieldModel& f) {
             // With x = "go": rule 1 matches on its second condition under OR; rule 3 fails
             // because y has no value, which leaves the Enable start at disabled; rule 1's Make
             // editable still re-enables the field, and rule 5's Hide, coming after rule 4's Show,
             // leaves it hidden.
             f.rules = {group(A::makeEditable, {cond("x", "equals", "no"), cond("x", "equals", "go")}, RuleLogic::any),
                        group(A::makeRequired, {cond("x", "equals", "no")}),
                        group(A::enable, {cond("x", "equals", "go"), cond("y", "isNotEmpty", "")}),
                        group(A::show, {cond("x", "contains", "o")}),
                        group(A::hide, {cond("x", "notEquals", "no")}),
                        group(A::disable, {cond("x", "equals", "no")})};
         },
         {{"x", text("go")}},
         "hidden enabled optional editable",
         {kBase, kShowLine, kEnableLine, kRequiredLine, kEditableLine, "Rule 1: OR Make editable \u2014 matched.",
          "Rule 2: AND Make required \u2014 not matched.", "Rule 3: AND Enable field \u2014 not matched.",
          "Rule 4: AND Show field \u2014 matched.", "Rule 5: AND Hide field \u2014 matched.",
          "Rule 6: AND Disable field \u2014 not matched."},
         {}},
        {"make required then make optional",
         [](TemplateFieldModel& f) {
             // The integer 10 is greater than 9, so the field is required; 10 is not less than 5,
             // so Make optional never applies.
             f.rules = {group(A::makeRequired, {cond("n", "greaterThan", "9")}),
                        group(A::makeOptional, {cond("n", "lessThan", "5")})};
         },
         {{"n", FieldTestValue::fromInteger(10)}},
         "visible enabled required editable",
         {kBase, kRequiredLine, "Rule 1: AND Make required \u2014 matched.",
          "Rule 2: AND Make optional \u2014 not matched."},
         {}},
        {"dependent options follow the parent text exactly",
         [](TemplateFieldModel& f) {
             // Only options whose parent value equals "Tree" are offered; "cod" maps to another
             // value, and "loose" has no parent value at all, so once any mapping exists it is
             // dropped too.
             f.options = {q("oak"), q("pine"), q("cod"), q("loose")};
             f.dependsOnFieldId = q("kind");
             f.optionParentValues.insert(q("oak"), q("Tree"));
             f.optionParentValues.insert(q("pine"), q("Tree"));
             f.optionParentValues.insert(q("cod"), q("Fish"));
         },
         {{"kind", text("Tree")}},
         "visible enabled optional editable",
         {kBase},
         {"oak", "pine"}},
        {"dependent options compare case-sensitively",
         [](TemplateFieldModel& f) {
             // Unlike the case-insensitive conditions, the parent match here is exact, so "tree"
             // offers nothing.
             f.options = {q("oak")};
             f.dependsOnFieldId = q("kind");
             f.optionParentValues.insert(q("oak"), q("Tree"));
         },
         {{"kind", text("tree")}},
         "visible enabled optional editable",
         {kBase},
         {}},
        {"dependent options without a parent value offer nothing",
         [](TemplateFieldModel& f) {
             // With no value for the parent field, even an option mapped to an empty parent value
             // is not offered.
             f.options = {q("oak")};
             f.dependsOnFieldId = q("kind");
             f.optionParentValues.insert(q("oak"), q(""));
         },
         {},
         "visible enabled optional editable",
         {kBase},
         {}},
        {"a parent id without parent values keeps every option",
         [](TemplateFieldModel& f) {
             // A parent id with no option mappings leaves every option on offer.
             f.options = {q("oak"), q("cod")};
             f.dependsOnFieldId = q("kind");
         },
         {},
         "visible enabled optional editable",
         {kBase},
         {"oak", "cod"}},
        {"matched filter over dependent options uses the full list",
         [](TemplateFieldModel& f) {
             // z has no value, so the filter matches; the result keeps the allowed options in the
             // field's own order, drops the unknown "elm", and is taken from the full list, not
             // the dependent subset.
             f.options = {q("oak"), q("pine"), q("cod")};
             f.dependsOnFieldId = q("kind");
             f.optionParentValues.insert(q("oak"), q("Tree"));
             f.rules = {
                 group(A::filterOptions, {cond("z", "isEmpty", "")}, RuleLogic::all, {q("cod"), q("oak"), q("elm")})};
         },
         {},
         "visible enabled optional editable",
         {kBase, "Rule 1: AND Filter dropdown options \u2014 matched."},
         {"oak", "cod"}},
        {"unmatched filter keeps the dependent options",
         [](TemplateFieldModel& f) {
             f.options = {q("oak"), q("pine"), q("cod")};
             f.dependsOnFieldId = q("kind");
             f.optionParentValues.insert(q("oak"), q("Tree"));
             f.optionParentValues.insert(q("cod"), q("Fish"));
             // The filter does not match, so the dependent result stands: a one-element list
             // holding "Fish" selects "cod".
             f.rules = {group(A::filterOptions, {cond("z", "isNotEmpty", "")}, RuleLogic::all, {q("pine")})};
         },
         {{"kind", FieldTestValue::fromList({text("Fish")})}},
         "visible enabled optional editable",
         {kBase, "Rule 1: AND Filter dropdown options \u2014 not matched."},
         {"cod"}},
    };
    // Each row gets a fresh one-field template, so rows cannot affect each other.
    for (const Row& row : rows) {
        TemplateFieldPtr f = field("target");
        row.setup(*f);
        const TemplateModel model = templateWith({f});
        const PreviewFieldStateMap states = evaluated(model, valuesOf(row.values));
        // A template with one field must yield exactly one state.
        ASSERT_EQ(states.size(), 1) << row.name;
        const PreviewFieldState* state = states.value(QStringLiteral("target"));
        ASSERT_NE(state, nullptr) << row.name;
        EXPECT_EQ(flags(*state), row.flags) << row.name;
        EXPECT_EQ(lines(state->explanation), row.lines) << row.name;
        EXPECT_EQ(lines(state->options), row.options) << row.name;
    }
}

TEST(TemplateRuleEvaluator, ConditionOperatorsAndValueTexts)
{
    // The NaN rows show that numeric comparisons involving NaN never hold, while equals still
    // matches NaN and infinity as text.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows show that equals and contains compare case-insensitively, Unicode included; the
    // condition value is trimmed but the field value is not; lists join with commas, with nested
    // lists in brackets; integers and floating values print differently ("5" versus "5.0"); dates,
    // booleans and non-numeric text fail numeric comparisons; and operator names match regardless
    // of case and surrounding spaces, with names the evaluator does not know falling back to a
    // case-insensitive equals.
    const struct Row {
        const char* op;
        const char* conditionValue;
        std::optional<FieldTestValue> value; // empty: the field has no value
        bool holds;
    } rows[] = {
        {"equals", "", std::nullopt, true},
        {"isEmpty", "ignored", std::nullopt, true},
        {"isNotEmpty", "", std::nullopt, false},
        {"contains", " \t", std::nullopt, true},
        {"equals", "", FieldTestValue(), true},
        {"isEmpty", "", text(" \xc2\xa0\t"), true},
        {"isNotEmpty", "", text(" x "), true},
        {"equals", " yes ", text("Yes"), true},
        {"equals", "yes", text(" Yes"), false},
        {"equals",
         "\xc3\xa4"
         "bc",
         text("\xc3\x84"
              "BC"),
         true},
        {"contains",
         "\xc3\x9c"
         "B",
         text("gr\xc3\xbc"
              "ber"),
         true},
        {"notEquals", "yes", text("no"), true},
        {"doesNotEqual", "YES", text("yes"), false},
        {"contains", "b", FieldTestValue::fromList({text("a"), text("b")}), true},
        {"equals", "a,b", FieldTestValue::fromList({text("a"), text("b")}), true},
        {"equals", "1,null,true,[x, 2.5]",
         FieldTestValue::fromList({FieldTestValue::fromInteger(1), FieldTestValue(), FieldTestValue::fromBoolean(true),
                                   FieldTestValue::fromList({text("x"), FieldTestValue::fromNumber(2.5)})}),
         true},
        {"notContains", "c", FieldTestValue::fromList({text("a"), text("b")}), true},
        {"doesNotContain", "A", text("cat"), false},
        {"equals", "true", FieldTestValue::fromBoolean(true), true},
        {"equals", "false", FieldTestValue::fromBoolean(false), true},
        {"equals", "5", FieldTestValue::fromInteger(5), true},
        {"equals", "5", FieldTestValue::fromNumber(5.0), false},
        {"equals", "5.0", FieldTestValue::fromNumber(5.0), true},
        {"greaterThan", "9", text("10"), true},
        {"greaterThan", "9", text("9"), false},
        {"greaterThanOrEqual", "9", text(" 9 "), true},
        {"greaterThanOrEqualTo", "9.5", FieldTestValue::fromInteger(9), false},
        {"lessThan", "1e3", text("999.5"), true},
        {"lessThanOrEqual", ".5", text("+0.5"), true},
        {"lessThanOrEqualTo", "-1", text("0"), false},
        {"greaterThan", "2024-01-01", text("2024-05-01"), false},
        {"lessThan", "2024-05-01", text("2024-01-01"), false},
        {"greaterThan", "abc", text("5"), false},
        {"lessThan", "5", std::nullopt, false},
        {"greaterThan", "5", FieldTestValue::fromBoolean(true), false},
        {"greaterThan", "1e308", text("Infinity"), true},
        {"lessThan", "-1e308", text("-Infinity"), true},
        {"greaterThanOrEqual", "Infinity", FieldTestValue::fromNumber(inf), true},
        {"greaterThan", "1", text("NaN"), false},
        {"lessThanOrEqual", "1", text("NaN"), false},
        {"greaterThanOrEqual", "NaN", text("NaN"), false},
        {"lessThan", "NaN", FieldTestValue::fromNumber(1.0), false},
        {"greaterThan", "0", FieldTestValue::fromNumber(nan), false},
        {"equals", "nan", FieldTestValue::fromNumber(nan), true},
        {"equals", "infinity", FieldTestValue::fromNumber(inf), true},
        {"Equals", "yes", text("YES"), true},
        {"Equals", "yes", text("no"), false},
        {"isEmpty ", "", text(""), true},
        {" isNotEmpty", "", text(""), false},
        {"", "x", text("X"), true},
        {"greater than", "5", text("5"), true},
        {"greater than", "5", text("6"), false},
    };
    // Each row is checked alone against a condition on field "f", so no template is needed.
    for (const Row& row : rows) {
        const auto c = cond("f", row.op, row.conditionValue);
        // A row without a value becomes a null pointer, which is how matches() sees a field with
        // no value.
        const FieldTestValue* value = row.value ? &*row.value : nullptr;
        // The failure message prints the field value through asText, the same text the comparisons
        // use.
        EXPECT_EQ(TemplateRuleEvaluator::matches(*c, value), row.holds)
            << '"' << row.op << "\" \"" << row.conditionValue << "\" against \""
            << TemplateRuleEvaluator::asText(value).toStdString() << '"';
    }
}

TEST(TemplateRuleEvaluator, DuplicateIdsKeepTheFirstPlaceAndTheLastState)
{
    // Two fields share the id "x", with "y" between them, to show how the state map handles
    // duplicate ids.
    TemplateFieldPtr first = field("x");
    TemplateFieldPtr middle = field("y");
    TemplateFieldPtr second = field("x");
    second->visible = false;
    second->options = {q("late")};
    const TemplateModel model = templateWith({first, middle, second});
    const PreviewFieldStateMap states = evaluated(model, {});
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states.entryAt(0).first, q("x"));
    EXPECT_EQ(states.entryAt(1).first, q("y"));
    // The map keeps the first "x"'s position but holds the second field's state: hidden and
    // offering only "late".
    EXPECT_FALSE(states.entryAt(0).second.visible);
    EXPECT_EQ(states.entryAt(0).second.options, QStringList{q("late")});
}

TEST(TemplateRuleEvaluator, CoversTheActiveFeatureInOrderAndChangesNothing)
{
    // Feature 0 holds a1 and a2; feature 1 spreads b1, b2 and b3 over two sections.
    TemplateModel model = templateWith({field("a1"), field("a2")});
    auto other = std::make_shared<TemplateFeatureModel>();
    auto section1 = std::make_shared<TemplateSectionModel>();
    section1->fields = {field("b1")};
    auto section2 = std::make_shared<TemplateSectionModel>();
    section2->fields = {field("b2"), field("b3")};
    other->sections = {section1, section2};
    TemplateFieldPtr ruled = section2->fields[0];
    ruled->rules = {group(RuleAction::hide, {cond("b1", "equals", "x")})};
    model.features.push_back(other);

    FieldTestValues values = valuesOf({{"b1", text("x")}});
    model.activeFeatureIndex = 1;
    // With index 1, states come from the second feature's sections in order, and b2 is hidden
    // because b1 equals "x".
    PreviewFieldStateMap states = evaluated(model, values);
    std::vector<QString> ids;
    for (const auto& entry : states)
        ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<QString>{q("b1"), q("b2"), q("b3")}));
    EXPECT_FALSE(states.value(q("b2"))->visible);
    // Evaluation must not change the model's rules or the test values passed in.
    EXPECT_EQ(ruled->rules.size(), 1u);
    EXPECT_EQ(values.size(), 1);

    // An index past the end falls back to the first feature, so a1 appears.
    model.activeFeatureIndex = 7;
    states = evaluated(model, values);
    EXPECT_TRUE(states.contains(q("a1")));
    EXPECT_EQ(model.activeFeatureIndex, 7) << "an out-of-range index is left as it is";

    // A template with no features yields an empty map.
    EXPECT_TRUE(evaluated(TemplateModel(), values).isEmpty());
}

TEST(TemplateRuleEvaluator, ValueTextsAndNumbers)
{
    // A missing value and a null value both read as empty text.
    EXPECT_EQ(TemplateRuleEvaluator::asText(nullptr), q(""));
    const FieldTestValue null;
    EXPECT_EQ(TemplateRuleEvaluator::asText(&null), q(""));
    const FieldTestValue list =
        FieldTestValue::fromList({text("a b"), FieldTestValue::fromNumber(1e21), FieldTestValue::fromNumber(-0.0)});
    // List items are joined with commas and no spaces; 1e21 prints as "1e+21" and negative zero
    // keeps its sign as "-0.0".
    EXPECT_EQ(TemplateRuleEvaluator::asText(&list), q("a b,1e+21,-0.0"));
    // number() trims the text before parsing, accepts NaN and signed infinity words, and returns
    // no value for date-like or empty text.
    EXPECT_EQ(TemplateRuleEvaluator::number(u" 12.5 "), 12.5);
    EXPECT_TRUE(std::isnan(*TemplateRuleEvaluator::number(u"NaN")));
    EXPECT_EQ(TemplateRuleEvaluator::number(u"-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(TemplateRuleEvaluator::number(u"2024-01-01").has_value());
    EXPECT_FALSE(TemplateRuleEvaluator::number(u"").has_value());
}
