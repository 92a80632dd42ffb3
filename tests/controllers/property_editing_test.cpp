/*
 * Tests for the pure helpers behind the property editor: turning option text into a list and back,
 * showing optional limits, choosing candidate and parent fields, and the labels and fallbacks for
 * rule operators. Fields are built by a small helper whose label is the upper-cased id, so a test
 * can tell whether a choice list shows labels or ids. Results are turned into std::string vectors
 * so that gtest prints readable differences.
 */
#include "controllers/property_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace formloom;

namespace {

// The label is the id upper-cased, so "b" shows as "B" in choice lists while its id stays "b".
TemplateFieldPtr field(const char* id, TemplateFieldType type = TemplateFieldType::text, QStringList options = {})
{
    auto f = std::make_shared<TemplateFieldModel>();
    f->id = QString::fromUtf8(id);
    f->label = f->id.toUpper();
    f->type = type;
    f->options = std::move(options);
    return f;
}

std::vector<std::string> texts(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

} // namespace

// Lines are split on either "\n" or "\r\n", each line is trimmed, and empty lines are dropped.
// Duplicate lines are kept.
TEST(PropertyEditing, OptionsTypedOnePerLineAreTrimmedAndBlankLinesDropped)
{
    struct Case {
        const char* typed;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"A\n\n  B  ", {"A", "B"}},       {"", {}}, {" \n\t\n", {}}, {"one\r\ntwo\r\n", {"one", "two"}},
        {"\xC2\xA0x\xE2\x80\x83", {"x"}}, // no-break and em spaces count as white space
        {"a b\na b", {"a b", "a b"}},     // repeats stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(optionsFromText(QString::fromUtf8(c.typed))), c.options) << c.typed;
    // Joining puts a single newline between options, with no trailing newline.
    EXPECT_EQ(optionsToText({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("A\nB"));
}

// Whole numbers keep ".0". 0.1 + 0.2 shows every digit needed to round-trip rather than a rounded
// 0.3. Null gives an empty text for both kinds.
TEST(PropertyEditing, LimitsShowTheirShortestDecimalForm)
{
    EXPECT_EQ(optionalDecimalText(std::nullopt), QString());
    EXPECT_EQ(optionalDecimalText(5.0), QStringLiteral("5.0"));
    EXPECT_EQ(optionalDecimalText(-0.25), QStringLiteral("-0.25"));
    EXPECT_EQ(optionalDecimalText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(optionalIntegerText(std::nullopt), QString());
    EXPECT_EQ(optionalIntegerText(12), QStringLiteral("12"));
}

// Candidates are every field of every section, in order, minus the given field. A null field
// removes nothing, giving all 3 fields, and a null feature gives none.
TEST(PropertyEditing, CandidatesAreTheOtherFieldsOfTheFeatureInOrder)
{
    auto a = field("a");
    auto b = field("b", TemplateFieldType::dropdown, {QStringLiteral("x")});
    auto c = field("c", TemplateFieldType::checkbox);
    auto first = std::make_shared<TemplateSectionModel>();
    first->fields = {a, b};
    auto second = std::make_shared<TemplateSectionModel>();
    second->fields = {c};
    TemplateFeatureModel feature;
    feature.sections = {first, second};

    EXPECT_EQ(candidateFields(&feature, b.get()), (std::vector<TemplateFieldPtr>{a, c}));
    EXPECT_EQ(candidateFields(&feature, nullptr).size(), 3u);
    EXPECT_TRUE(candidateFields(nullptr, a.get()).empty());

    // "Depends On" offers only dropdown and Yes/No fields, after "None".
    const ChoiceList dependency = dependencyChoices({a, b, c});
    ASSERT_EQ(dependency.size(), 3);
    EXPECT_EQ(dependency[0], (ChoiceEntry{QStringLiteral("None"), QString()}));
    EXPECT_EQ(dependency[1], (ChoiceEntry{QStringLiteral("B"), QStringLiteral("b")}));
    EXPECT_EQ(dependency[2], (ChoiceEntry{QStringLiteral("C"), QStringLiteral("c")}));
}

// A checkbox always offers Yes and No and ignores its own options. A dropdown offers its options,
// and a text field offers nothing.
TEST(PropertyEditing, ChoicesOfAParentOrACompareField)
{
    auto yesNo = field("yn", TemplateFieldType::checkbox, {QStringLiteral("ignored")});
    auto colours = field("col", TemplateFieldType::dropdown, {QStringLiteral("Red"), QStringLiteral("Blue")});
    auto twin = field("col", TemplateFieldType::text, {});
    auto plain = field("plain");

    EXPECT_EQ(texts(fieldChoices(*yesNo)), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(texts(fieldChoices(*colours)), (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_TRUE(fieldChoices(*plain).isEmpty());

    // The parent is looked up by id among the given fields, and an id that is not present gives an
    // empty list.
    EXPECT_EQ(texts(parentValueChoices({yesNo, colours, twin}, QStringLiteral("yn"))),
              (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(texts(parentValueChoices({yesNo, colours}, QStringLiteral("missing"))), std::vector<std::string>{});

    // A condition naming no candidate shows the first one.
    EXPECT_EQ(shownConditionField({plain, colours}, QStringLiteral("col")), colours);
    EXPECT_EQ(shownConditionField({plain, colours}, QStringLiteral("gone")), plain);
    // With no candidates there is nothing to fall back to, so the result is null.
    EXPECT_EQ(shownConditionField({}, QStringLiteral("col")), nullptr);
}

// Operator names outside the recognised set, including "IsEmpty" with its capital letter, are
// shown as "equals". Among those tested, only the two emptiness checks take no value.
TEST(PropertyEditing, OperatorsAndTheirFallback)
{
    ASSERT_EQ(ruleOperators().size(), 10u);
    EXPECT_EQ(ruleOperators()[1].label, QStringLiteral("Does not equal"));
    EXPECT_EQ(shownOperatorName(QStringLiteral("lessThanOrEqual")), QStringLiteral("lessThanOrEqual"));
    EXPECT_EQ(shownOperatorName(QStringLiteral("doesNotEqual")), QStringLiteral("equals"));
    EXPECT_EQ(shownOperatorName(QStringLiteral("IsEmpty")), QStringLiteral("equals"));
    EXPECT_FALSE(operatorTakesValue(QStringLiteral("isEmpty")));
    EXPECT_FALSE(operatorTakesValue(QStringLiteral("isNotEmpty")));
    EXPECT_TRUE(operatorTakesValue(QStringLiteral("doesNotEqual")));
    EXPECT_EQ(ruleActionLabel(RuleAction::makeReadOnly), QStringLiteral("Make read-only"));
    EXPECT_EQ(ruleActionLabel(RuleAction::filterOptions), QStringLiteral("Filter dropdown options"));
    EXPECT_EQ(ruleLogicLabel(RuleLogic::any), QStringLiteral("Any condition (OR)"));
}
