/*
 * Checks that a TemplateRulePlan, built once from a template, gives the same field states as
 * TemplateRuleEvaluator does for that template and the same values. RandomRules draws a template
 * and then several value sets from one seeded generator, so each seed replays the same case. The
 * first test compares the two over 2000 seeds with four value sets each. The second builds a plan,
 * destroys its model, edits a condition still shared by pointer, and expects the plan to keep
 * testing the value it was built with.
 */
#include "services/template_rule_plan.h"

#include "support/preview_field_states.h"

#include <gtest/gtest.h>

#include <random>

using namespace formloom;

namespace {

// Random templates and values drawn from small pools, so conditions hit each other's
// fields, ids repeat, and texts collide in case, white space and number forms.
class RandomRules {
public:
    // Seeding makes each seed reproduce the same templates and values, which the seed and round in
    // the failure message rely on.
    explicit RandomRules(unsigned seed) : random_(seed) {}

    TemplateModel buildTemplate()
    {
        TemplateModel model;
        // One or two features, each with zero to two sections of zero to five fields, so empty
        // features and sections occur.
        const int featureCount = 1 + pick(2);
        for (int f = 0; f < featureCount; ++f) {
            auto feature = std::make_shared<TemplateFeatureModel>();
            feature->id = QStringLiteral("feature_%1").arg(f);
            const int sectionCount = pick(3);
            for (int s = 0; s < sectionCount; ++s) {
                auto section = std::make_shared<TemplateSectionModel>();
                const int fieldCount = pick(6);
                for (int i = 0; i < fieldCount; ++i)
                    section->fields.push_back(buildField());
                feature->sections.push_back(section);
            }
            model.features.push_back(feature);
        }
        // Draws 0 to 2 whatever the feature count, so with one feature the index can point past
        // the last one, e.g. 2.
        model.activeFeatureIndex = pick(3);
        return model;
    }

    FieldTestValues buildValues()
    {
        FieldTestValues values;
        // Zero to seven entries keyed by only six ids, so inserts can repeat an id; depth 2 allows
        // lists that hold lists of scalars.
        const int count = pick(8);
        for (int i = 0; i < count; ++i)
            values.insert(id(), value(2));
        return values;
    }

private:
    // Uniform over 0 to below-1 inclusive; every call here passes at least 2.
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    bool coin() { return pick(2) == 0; }
    template <typename T, size_t N>
    const T& oneOf(const T (&choices)[N])
    {
        return choices[pick(int(N))];
    }

    QString id()
    {
        static const char* const kIds[] = {"a", "b", "c", "d", "e", "f"};
        return QString::fromUtf8(oneOf(kIds));
    }
    QString text()
    {
        static const char* const kTexts[] = {"",     " ",   "yes", "YES",      " Yes ", "10",   "9.5",
                                             " 1e1", "NaN", "-0",  "Ab",       "cab",   "ÄB",   "äb",
                                             "oak",  "Ash", ".5",  "Infinity", "a,b",   "true", "x y"};
        return QString::fromUtf8(oneOf(kTexts));
    }
    FieldTestValue value(int depth)
    {
        // At depth 0 only cases 0 to 4 can be drawn, so the list case stops nesting there.
        switch (pick(depth > 0 ? 6 : 5)) {
        case 0:
            return FieldTestValue();
        case 1:
            return FieldTestValue::fromBoolean(coin());
        case 2:
            // Integers from -5 to 15 inclusive.
            return FieldTestValue::fromInteger(pick(21) - 5);
        case 3:
            return FieldTestValue::fromNumber(coin() ? 10.0 : 2.5);
        case 4:
            return FieldTestValue::fromText(text());
        default: {
            std::vector<FieldTestValue> elements;
            const int count = pick(3);
            for (int i = 0; i < count; ++i)
                elements.push_back(value(depth - 1));
            return FieldTestValue::fromList(std::move(elements));
        }
        }
    }

    TemplateFieldPtr buildField()
    {
        static const char* const kOptions[] = {"oak", "Ash", "pine", "Oak"};
        // Beside the plain names, the pool has aliases, a name padded with spaces, one in another
        // case, an unknown name and an empty one.
        static const char* const kOperators[] = {"equals",
                                                 "notEquals",
                                                 "doesNotEqual",
                                                 "contains",
                                                 "notContains",
                                                 "doesNotContain",
                                                 "greaterThan",
                                                 "greaterThanOrEqual",
                                                 "greaterThanOrEqualTo",
                                                 "lessThan",
                                                 "lessThanOrEqual",
                                                 "lessThanOrEqualTo",
                                                 "isEmpty",
                                                 "isNotEmpty",
                                                 " lessThan ",
                                                 "Equals",
                                                 "unknown",
                                                 ""};
        auto field = std::make_shared<TemplateFieldModel>();
        field->id = id();
        field->visible = coin();
        // Read-only on one draw in four.
        field->readOnly = pick(4) == 0;
        field->isRequired = coin();
        const int optionCount = pick(5);
        for (int i = 0; i < optionCount; ++i)
            field->options.append(QString::fromUtf8(oneOf(kOptions)));
        // One field in three depends on a random id, possibly its own; each of its options then
        // gets a parent text with even odds, and options can repeat.
        if (pick(3) == 0) {
            field->dependsOnFieldId = id();
            for (const QString& option : field->options)
                if (coin())
                    field->optionParentValues.insert(option, text());
        }
        const int groupCount = pick(5);
        for (int g = 0; g < groupCount; ++g) {
            auto group = std::make_shared<FieldRuleGroup>();
            // Raw values 0 to 8 are cast to RuleAction.
            group->action = static_cast<RuleAction>(pick(9));
            group->logic = coin() ? RuleLogic::all : RuleLogic::any;
            const int conditionCount = pick(4);
            for (int c = 0; c < conditionCount; ++c) {
                auto condition = std::make_shared<FieldRuleCondition>();
                condition->fieldId = id();
                condition->operatorName = QString::fromUtf8(oneOf(kOperators));
                condition->value = text();
                group->conditions.push_back(condition);
            }
            // Half the groups get two allowed options, which may be the same option twice.
            if (coin())
                group->allowedOptions = {QString::fromUtf8(oneOf(kOptions)), QString::fromUtf8(oneOf(kOptions))};
            field->rules.push_back(group);
        }
        return field;
    }

    std::mt19937 random_;
};

} // namespace

TEST(TemplateRulePlan, GivesTheEvaluatorsStatesForRandomTemplatesAndValues)
{
    // Each plan is built once per template and then evaluated with four value sets, so repeated
    // calls on one plan are compared too.
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        RandomRules random(seed);
        const TemplateModel model = random.buildTemplate();
        const TemplateRulePlan plan(model);
        for (int round = 0; round < 4; ++round) {
            const FieldTestValues values = random.buildValues();
            // ASSERT stops at the first mismatch; the seed and round it prints are enough to
            // rebuild the case with RandomRules(seed).
            ASSERT_TRUE(
                testing_support::sameStates(plan.evaluate(values), TemplateRuleEvaluator().evaluate(model, values)))
                << "seed " << seed << " round " << round;
        }
    }
}

TEST(TemplateRulePlan, KeepsNoReferenceToItsTemplate)
{
    auto field = std::make_shared<TemplateFieldModel>();
    field->id = QStringLiteral("a");
    auto group = std::make_shared<FieldRuleGroup>();
    group->action = RuleAction::hide;
    auto condition = std::make_shared<FieldRuleCondition>();
    condition->fieldId = QStringLiteral("a");
    condition->operatorName = QStringLiteral("equals");
    condition->value = QStringLiteral("X");
    group->conditions = {condition};
    field->rules = {group};
    auto section = std::make_shared<TemplateSectionModel>();
    section->fields = {field};
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->sections = {section};
    auto model = std::make_unique<TemplateModel>();
    model->features = {feature};

    // The condition object is shared with the destroyed model, so setting it to "other" after
    // construction only matters if the plan still reads it.
    const TemplateRulePlan plan(*model);
    model.reset();
    condition->value = QStringLiteral("other");
    FieldTestValues values;
    values.insert(QStringLiteral("a"), FieldTestValue::fromText(QStringLiteral("x")));
    const PreviewFieldStateMap states = plan.evaluate(values);
    // One field in the template gives exactly one entry.
    ASSERT_EQ(states.size(), 1);
    // The test expects the hide rule to match "x" against the compiled "X", so the field is
    // hidden; against "other" it would not match.
    EXPECT_FALSE(states.entryAt(0).second.visible) << "the plan tests the value it was compiled with";
}
