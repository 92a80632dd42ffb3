/*
 * Tests the conditional-rule part of the field Properties pane: the rule group, each rule editor
 * and its condition editors, driven both by clicks and picks in a shown pane and by direct
 * controller calls. RulesPane builds a Scene and selects its first field before the PaneWindow is
 * built, so the pane opens on that field's form. Its accessors reach editors by rule and condition
 * index, and reach the stored FieldRuleGroup and FieldRuleCondition objects of that same field.
 * Most tests change one side and check the other, showing that the editors write to the model and
 * redraw from it after controller updates.
 */
#include "controllers/controller_test_support.h"
#include "screens/designer/properties/conditional_rules_group.h"
#include "screens/designer/properties/field_rule_editor.h"
#include "screens/designer/properties/properties_test_support.h"
#include "screens/designer/properties/rule_condition_editor.h"
#include "widgets/check_box_row.h"
#include "widgets/outlined_field.h"
#include "widgets/value_drop_down.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// A click on a row as laid out on screen.
void clickRow(QWidget* row)
{
    // Pending events are handled first so the row is at its laid-out size and position; mouseClick
    // lands at the widget's centre.
    QApplication::processEvents();
    QTest::mouseClick(row, Qt::LeftButton);
}

// Labels are collected in entry order, so the comparisons below check the order as well as the
// set.
QStringList labelsOf(const ValueDropDown* dropDown)
{
    QStringList labels;
    for (const ChoiceEntry& entry : dropDown->entries())
        labels.append(entry.label);
    return labels;
}

// Field 1 of the scene selected in a shown pane, with its rule group.
struct RulesPane {
    // Members are built in declaration order, so scene exists and the field is selected before w
    // is built from the controller.
    RulesPane() : w(scene.controller) {}

    ConditionalRulesGroup* rules() const { return w.fieldForm()->rules(); }
    FieldRuleEditor* rule(int i) const { return rules()->ruleEditor(i); }
    RuleConditionEditor* condition(int i, int j) const { return rule(i)->conditionEditor(j); }
    // No bounds check: the index must name an existing rule of the scene's first field.
    FieldRuleGroup& stored(int i) const { return *scene.first->rules[static_cast<size_t>(i)]; }
    FieldRuleCondition& storedCondition(int i, int j) const { return *stored(i).conditions[static_cast<size_t>(j)]; }

    Scene scene;
    // Field 1 is selected before the pane is built.
    bool selected = (scene.controller.selectField(scene.general, scene.first), true);
    PaneWindow w;
};

} // namespace

TEST(RuleEditors, AFieldAloneInItsFeatureShowsOnlyTheNote)
{
    Scene scene;
    FormloomController& c = scene.controller;
    // The road field is alone in its feature; a rule read from a file is not shown.
    auto rule = std::make_shared<FieldRuleGroup>();
    auto condition = std::make_shared<FieldRuleCondition>();
    condition->fieldId = QStringLiteral("field_3");
    rule->conditions.push_back(condition);
    scene.roadField->rules.push_back(rule);
    c.selectFeature(scene.roads);
    c.selectField(scene.roadSection, scene.roadField);
    PaneWindow w(c);
    ConditionalRulesGroup* rules = w.fieldForm()->rules();
    // With no other field to test against, the group shows only the note, hides the add button and
    // shows no editor for the stored rule.
    ASSERT_TRUE(rules->noCandidateNote()->isVisible());
    EXPECT_EQ(rules->noCandidateNote()->text(), QStringLiteral("Add another field before creating a rule."));
    EXPECT_EQ(rules->ruleEditorCount(), 0);
    EXPECT_FALSE(rules->addRuleButton()->isVisible());

    // Another field in the feature: the rule shows, and rules can be added.
    c.addField();
    // Reselecting the field makes the pane show its form again, now with a candidate field.
    c.selectField(scene.roadSection, scene.roadField);
    rules = w.fieldForm()->rules();
    EXPECT_FALSE(rules->noCandidateNote()->isVisible());
    // The stored rule now shows as one editor.
    EXPECT_EQ(rules->ruleEditorCount(), 1);
    EXPECT_EQ(rules->addRuleButton()->text(), QStringLiteral("Add rule"));
}

TEST(RuleEditors, ANewRuleShowsItsActionLogicAndFirstCondition)
{
    RulesPane p;
    // click() on the button triggers it without mouse geometry, so no event processing is needed
    // here.
    p.rules()->addRuleButton()->click();
    ASSERT_EQ(p.rules()->ruleEditorCount(), 1);
    FieldRuleEditor* rule = p.rule(0);
    EXPECT_EQ(rule->heading(), QStringLiteral("Rule 1"));
    EXPECT_EQ(rule->deleteButton()->toolTip(), QStringLiteral("Delete rule"));
    EXPECT_EQ(labelsOf(rule->actionDropDown()),
              (QStringList{"Show field", "Hide field", "Enable field", "Disable field", "Make required",
                           "Make optional", "Make read-only", "Make editable", "Filter dropdown options"}));
    EXPECT_EQ(rule->actionDropDown()->shownText(), QStringLiteral("Show field"));
    EXPECT_EQ(labelsOf(rule->logicDropDown()), (QStringList{"All conditions (AND)", "Any condition (OR)"}));
    EXPECT_FALSE(rule->filterBlock()->isVisible());

    RuleConditionEditor* condition = p.condition(0, 0);
    ASSERT_NE(condition, nullptr);
    // The field being edited is left out, leaving Fields 2 and 3 as candidates, and the first of
    // them is shown by default.
    EXPECT_EQ(labelsOf(condition->fieldDropDown()), (QStringList{"Field 2", "Field 3"}));
    EXPECT_EQ(condition->fieldDropDown()->shownText(), QStringLiteral("Field 2"));
    EXPECT_EQ(labelsOf(condition->operatorDropDown()),
              (QStringList{"Equals", "Does not equal", "Contains", "Does not contain", "Greater than",
                           "Greater than or equal", "Less than", "Less than or equal", "Is empty", "Is not empty"}));
    EXPECT_TRUE(condition->valueTextField()->isVisible());
    EXPECT_FALSE(condition->valueDropDownField()->isVisible());
    EXPECT_EQ(condition->removeButton()->toolTip(), QStringLiteral("Remove condition"));

    rule->actionDropDown()->pickText(QStringLiteral("Make read-only"));
    rule->logicDropDown()->pickText(QStringLiteral("Any condition (OR)"));
    condition->fieldDropDown()->pickText(QStringLiteral("Field 3"));
    EXPECT_EQ(p.stored(0).action, RuleAction::makeReadOnly);
    EXPECT_EQ(p.stored(0).logic, RuleLogic::any);
    // The condition stores the candidate's id, field_5, not its label "Field 3".
    EXPECT_EQ(p.storedCondition(0, 0).fieldId, QStringLiteral("field_5"));
    EXPECT_EQ(p.scene.controller.statusMessage(), QStringLiteral("Field rules updated"));
}

TEST(RuleEditors, EmptyOperatorsStoreAnEmptyValueAndHideTheValue)
{
    RulesPane p;
    FormloomController& c = p.scene.controller;
    // The editor appears without a click, so the group redraws whenever the controller adds a
    // rule.
    c.addRuleGroup();
    // The designated initializer sets only value; the members left out do not touch the stored
    // condition.
    c.updateRuleCondition(0, 0, {.value = QStringLiteral("tall")});
    RuleConditionEditor* condition = p.condition(0, 0);
    EXPECT_EQ(condition->valueText()->text(), QStringLiteral("tall"));

    // Moving between operators that take a value keeps the value.
    condition->operatorDropDown()->pickText(QStringLiteral("Contains"));
    EXPECT_EQ(p.storedCondition(0, 0).operatorName, QStringLiteral("contains"));
    EXPECT_EQ(p.storedCondition(0, 0).value, QStringLiteral("tall"));

    condition->operatorDropDown()->pickText(QStringLiteral("Is empty"));
    EXPECT_EQ(p.storedCondition(0, 0).operatorName, QStringLiteral("isEmpty"));
    EXPECT_EQ(p.storedCondition(0, 0).value, QString());
    EXPECT_FALSE(condition->valueTextField()->isVisible());
    EXPECT_FALSE(condition->valueDropDownField()->isVisible());

    // Going back to Equals does not bring "tall" back; the emptied value stays empty.
    condition->operatorDropDown()->pickText(QStringLiteral("Equals"));
    EXPECT_EQ(p.storedCondition(0, 0).value, QString());
    EXPECT_TRUE(condition->valueTextField()->isVisible());
    EXPECT_EQ(condition->valueText()->text(), QString());
}

TEST(RuleEditors, DisplayFallbacksLeaveStoredValuesAlone)
{
    RulesPane p;
    FormloomController& c = p.scene.controller;
    c.addRuleGroup();
    // A deleted field, and the edited field itself, are no candidates; an operator name the
    // table does not hold shows as "Equals".
    c.updateRuleCondition(0, 0, {.fieldId = QStringLiteral("gone"), .operatorName = QStringLiteral("doesNotEqual")});
    c.addRuleCondition(0);
    c.updateRuleCondition(0, 1, {.fieldId = QStringLiteral("field_3")});
    // Both conditions fall back to showing the first candidate, while the stored ids stay as set.
    for (int j = 0; j < 2; ++j) {
        RuleConditionEditor* condition = p.condition(0, j);
        EXPECT_EQ(condition->fieldDropDown()->shownText(), QStringLiteral("Field 2")) << j;
    }
    EXPECT_EQ(p.condition(0, 0)->operatorDropDown()->shownText(), QStringLiteral("Equals"));
    EXPECT_EQ(p.storedCondition(0, 0).fieldId, QStringLiteral("gone"));
    EXPECT_EQ(p.storedCondition(0, 0).operatorName, QStringLiteral("doesNotEqual"));
    EXPECT_EQ(p.storedCondition(0, 1).fieldId, QStringLiteral("field_3"));

    // Typing a value stores only the value.
    retypeLine(p.condition(0, 0)->valueText(), QStringLiteral("x"));
    EXPECT_EQ(p.storedCondition(0, 0).fieldId, QStringLiteral("gone"));
    EXPECT_EQ(p.storedCondition(0, 0).operatorName, QStringLiteral("doesNotEqual"));
    EXPECT_EQ(p.storedCondition(0, 0).value, QStringLiteral("x"));
}

TEST(RuleEditors, AYesNoFieldOffersYesAndNoAndMatchesLetterCaseExactly)
{
    RulesPane p;
    FormloomController& c = p.scene.controller;
    // Field 2 becomes a Yes/No field through the controller; Field 1 is then reselected to show
    // its rules again.
    c.selectField(p.scene.general, p.scene.second);
    c.updateField({.type = TemplateFieldType::checkbox});
    c.selectField(p.scene.general, p.scene.first);
    c.addRuleGroup();
    // The stored lowercase "yes" matches neither entry, so the dropdown shows nothing.
    c.updateRuleCondition(0, 0, {.value = QStringLiteral("yes")});
    RuleConditionEditor* condition = p.condition(0, 0);
    ASSERT_TRUE(condition->valueDropDownField()->isVisible());
    EXPECT_FALSE(condition->valueTextField()->isVisible());
    EXPECT_EQ(labelsOf(condition->valueDropDown()), (QStringList{"Yes", "No"}));
    EXPECT_EQ(condition->valueDropDown()->shownText(), QString());
    condition->valueDropDown()->pickText(QStringLiteral("No"));
    EXPECT_EQ(p.storedCondition(0, 0).value, QStringLiteral("No"));
    EXPECT_EQ(condition->valueDropDown()->shownText(), QStringLiteral("No"));

    // A dropdown field offers its options.
    c.selectField(p.scene.general, p.scene.third);
    c.updateField({.type = TemplateFieldType::dropdown, .options = QStringList{"Oak", "Ash"}});
    c.selectField(p.scene.general, p.scene.first);
    // Choosing another field swaps the value dropdown to that field's options.
    p.condition(0, 0)->fieldDropDown()->pickText(QStringLiteral("Field 3"));
    EXPECT_EQ(labelsOf(p.condition(0, 0)->valueDropDown()), (QStringList{"Oak", "Ash"}));
}

TEST(RuleEditors, FilterRulesTickTheOptionsThatStayVisible)
{
    RulesPane p;
    FormloomController& c = p.scene.controller;
    c.addRuleGroup();
    FieldRuleEditor* rule = p.rule(0);
    // The edited field is still not a dropdown, so the filter block shows only the explanatory
    // note.
    rule->actionDropDown()->pickText(QStringLiteral("Filter dropdown options"));
    ASSERT_TRUE(rule->filterBlock()->isVisible());
    EXPECT_TRUE(rule->notDropdownText()->isVisible());
    EXPECT_EQ(rule->notDropdownText()->text(),
              QStringLiteral("Option filtering is available only for Dropdown fields."));
    EXPECT_FALSE(rule->optionsBox()->isVisible());

    // The same rule pointer is checked after the type change, so the editor updates in place
    // rather than being replaced.
    p.w.fieldForm()->typeDropDown()->pickText(QStringLiteral("Options"));
    EXPECT_FALSE(rule->notDropdownText()->isVisible());
    EXPECT_TRUE(rule->noOptionsText()->isVisible());
    EXPECT_EQ(rule->noOptionsText()->text(), QStringLiteral("Add dropdown options first."));

    c.updateField({.options = QStringList{"Oak", "Ash", "Elm"}});
    ASSERT_TRUE(rule->optionsBox()->isVisible());
    EXPECT_FALSE(rule->noOptionsText()->isVisible());
    ASSERT_EQ(rule->optionRowCount(), 3);
    // An empty allowed list shows the note, and each unticked row's subtitle says it is hidden
    // when the rule matches.
    EXPECT_TRUE(rule->emptySelectionNote()->isVisible());
    EXPECT_EQ(rule->optionRow(1)->text(), QStringLiteral("Ash"));
    EXPECT_EQ(rule->optionRow(1)->subtitle(), QStringLiteral("Hidden when the rule matches"));

    // Select all stores every option in option order.
    rule->selectAllButton()->click();
    EXPECT_EQ(p.stored(0).allowedOptions, (QStringList{"Oak", "Ash", "Elm"}));
    EXPECT_FALSE(rule->emptySelectionNote()->isVisible());
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(rule->optionRow(k)->isOn()) << k;
        EXPECT_EQ(rule->optionRow(k)->subtitle(), QStringLiteral("Visible when the rule matches"));
    }

    // Unticking Ash keeps the others in option order.
    clickRow(rule->optionRow(1));
    EXPECT_EQ(p.stored(0).allowedOptions, (QStringList{"Oak", "Elm"}));
    EXPECT_FALSE(rule->optionRow(1)->isOn());

    rule->clearButton()->click();
    EXPECT_TRUE(p.stored(0).allowedOptions.isEmpty());
    EXPECT_TRUE(rule->emptySelectionNote()->isVisible());
    EXPECT_EQ(rule->emptySelectionNote()->text(),
              QStringLiteral(
                  "No choices selected. This rule will display an empty list until you tick at least one option."));
    clickRow(rule->optionRow(2));
    EXPECT_EQ(p.stored(0).allowedOptions, (QStringList{"Elm"}));

    // Another action hides the block and keeps the ticked options.
    rule->actionDropDown()->pickText(QStringLiteral("Hide field"));
    EXPECT_FALSE(rule->filterBlock()->isVisible());
    EXPECT_EQ(p.stored(0).allowedOptions, (QStringList{"Elm"}));
}

TEST(RuleEditors, RemovingTheLastConditionRemovesTheRuleAndRenumbersTheRest)
{
    RulesPane p;
    FormloomController& c = p.scene.controller;
    c.addRuleGroup();
    c.addRuleGroup();
    c.addRuleGroup();
    // The third rule is marked as Hide field so it can be followed through the renumbering.
    c.updateRuleGroup(2, {.action = RuleAction::hide});
    p.rule(1)->addConditionButton()->click();
    ASSERT_EQ(p.rule(1)->conditionEditorCount(), 2);
    EXPECT_EQ(p.rule(1)->addConditionButton()->text(), QStringLiteral("Add condition"));
    // The typed value tags the second condition so its new place can be checked.
    retypeLine(p.condition(1, 1)->valueText(), QStringLiteral("second"));

    // Removing the first condition brings the second into its place.
    p.condition(1, 0)->removeButton()->click();
    ASSERT_EQ(p.rule(1)->conditionEditorCount(), 1);
    EXPECT_EQ(p.condition(1, 0)->valueText()->text(), QStringLiteral("second"));

    // Removing the only condition of the first rule removes that rule; the rest move up and their
    // headings are renumbered from 1.
    p.condition(0, 0)->removeButton()->click();
    ASSERT_EQ(p.rules()->ruleEditorCount(), 2);
    EXPECT_EQ(p.scene.first->rules.size(), 2u);
    EXPECT_EQ(p.rule(0)->heading(), QStringLiteral("Rule 1"));
    EXPECT_EQ(p.rule(1)->heading(), QStringLiteral("Rule 2"));
    EXPECT_EQ(p.rule(1)->actionDropDown()->shownText(), QStringLiteral("Hide field"));
    EXPECT_EQ(p.condition(0, 0)->valueText()->text(), QStringLiteral("second"));

    // The delete button removes a whole rule however many conditions it has.
    p.rule(0)->deleteButton()->click();
    ASSERT_EQ(p.rules()->ruleEditorCount(), 1);
    EXPECT_EQ(p.rule(0)->actionDropDown()->shownText(), QStringLiteral("Hide field"));
}

TEST(RuleEditors, TypingAValueKeepsFocusAndCaretAndStoresEveryKey)
{
    RulesPane p;
    FormloomController& c = p.scene.controller;
    c.addRuleGroup();
    QLineEdit* value = p.condition(0, 0)->valueText();
    value->setFocus();
    // Three keys give three notifications, so every key press is stored on its own.
    CountingListener notifications(c);
    QTest::keyClicks(value, QStringLiteral("abc"));
    EXPECT_EQ(notifications.take(), 3);
    EXPECT_EQ(p.storedCondition(0, 0).value, QStringLiteral("abc"));
    // The value box is the same widget after each store, which is why focus and caret survive the
    // typing.
    EXPECT_EQ(p.condition(0, 0)->valueText(), value);
    EXPECT_TRUE(value->hasFocus());
    EXPECT_EQ(value->cursorPosition(), 3);

    value->setCursorPosition(1);
    // A key typed in the middle is stored at the caret, and the caret moves just past it.
    QTest::keyClicks(value, QStringLiteral("X"));
    EXPECT_EQ(p.storedCondition(0, 0).value, QStringLiteral("aXbc"));
    EXPECT_EQ(value->cursorPosition(), 2);
    EXPECT_TRUE(value->hasFocus());

    // A change from elsewhere shows in the box.
    c.updateRuleCondition(0, 0, {.value = QStringLiteral("set")});
    EXPECT_EQ(value->text(), QStringLiteral("set"));
}
