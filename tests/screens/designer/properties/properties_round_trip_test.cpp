// A template made in the designer, every property and rule entered through the Properties
// pane, saved and read back by the template file reader.
#include "controllers/template_value_equality.h"
#include "models/template_kvf.h"
#include "screens/designer/properties/conditional_rules_group.h"
#include "screens/designer/properties/field_rule_editor.h"
#include "screens/designer/properties/properties_test_support.h"
#include "screens/designer/properties/rule_condition_editor.h"
#include "support/test_support.h"
#include "widgets/check_box_row.h"
#include "widgets/nullable_number_field.h"
#include "widgets/switch_row.h"
#include "widgets/value_drop_down.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// Types into a named input of the form shown and leaves it, which sends at once.
void enter(PaneWindow& w, const char* input, const QString& text)
{
    // retype selects all of the input's text before typing, so the typed text replaces the current
    // value rather than being appended to it.
    retype(w.input(input), text);
    w.elsewhere->setFocus();
}

// An ASSERT inside a void helper only returns from the helper, so after a failed pick the test
// body still runs on and reports further mismatches.
void pick(ValueDropDown* dropDown, const char* text)
{
    // A null dropDown means the form shown does not hold that control, for example when the wrong
    // object is selected.
    ASSERT_NE(dropDown, nullptr);
    // pickText matches the label exactly; the text is streamed into the failure message so the
    // missing label is named.
    ASSERT_TRUE(dropDown->pickText(QString::fromUtf8(text))) << text;
}

void click(QWidget* button)
{
    // Pending events are handled first so the widget has its laid-out geometry before the click
    // lands at its centre.
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// The check is made twice: a structural comparison of the whole saved model against the one read
// back, and then property by property. A value lost by the pane or by the file round trip fails
// either way.
TEST(PropertiesRoundTrip, ATemplateEnteredInThePaneReadsBackAsEntered)
{
    FormloomController c;
    // The structure comes from the toolbar and the explorer; every property from the pane.
    c.createNewTemplate(QStringLiteral("Draft"), {TemplateGeometryType::point});
    // The window is built after the template exists, so its form shows the template properties
    // that the next inputs name.
    PaneWindow w(c);
    enter(w, "templateTitle", QStringLiteral("Tree Survey"));
    // Typed with capitals and spaces; the read-back expects tree_survey_2025, so ids are stored
    // lowercased with spaces as underscores.
    enter(w, "templateId", QStringLiteral("Tree Survey 2025"));
    // typeKeys sends the line break as the Enter key; the description reads back with the newline,
    // so this input takes several lines.
    enter(w, "templateDescription", QStringLiteral("Street trees\nof the north ward"));
    enter(w, "templateVersion", QStringLiteral("2.0.1"));

    // featureTitle is found by the next enter only if the pane now shows the new feature's form.
    c.addFeature(TemplateGeometryType::point, QStringLiteral("Feature"));
    enter(w, "featureTitle", QStringLiteral("Trees"));
    enter(w, "featureId", QStringLiteral("Street Trees"));
    enter(w, "featureDescription", QStringLiteral("One point per tree"));
    // The feature starts as a point; after this pick the read-back expects polygon on the feature
    // and among the template's included geometry types.
    pick(dynamic_cast<FeatureProperties*>(w.panel->form())->geometryType(), "Polygon");

    // All five fields land in the feature's single section, which the later checks index as
    // sections[0].
    for (int i = 0; i < 5; ++i)
        c.addField();
    const TemplateFeaturePtr feature = c.activeFeature();
    const TemplateSectionPtr section = feature->sections[0];
    c.selectSection(section);
    enter(w, "sectionTitle", QStringLiteral("Tree"));
    enter(w, "sectionId", QStringLiteral("Tree"));
    enter(w, "sectionDescription", QStringLiteral("About the tree"));
    // The lambda reads the section's field list each call; the size_t cast only satisfies the
    // vector index type.
    const auto field = [&](int i) { return section->fields[static_cast<size_t>(i)]; };

    // Field 2: Yes/No with a default.
    c.selectField(section, field(1));
    enter(w, "fieldLabel", QStringLiteral("Protected"));
    enter(w, "fieldId", QStringLiteral("Protected"));
    // A Yes/No field is stored as TemplateFieldType::checkbox, with the default text "Yes".
    pick(w.fieldForm()->typeDropDown(), "Yes/No");
    pick(w.fieldForm()->yesNoDefault(), "Yes");

    // Field 3: a decimal with limits.
    c.selectField(section, field(2));
    enter(w, "fieldLabel", QStringLiteral("Girth"));
    enter(w, "fieldId", QStringLiteral("girth"));
    pick(w.fieldForm()->typeDropDown(), "Decimal");
    // Number limits are typed straight into the nullable number editor, without a focus move away.
    retypeLine(w.fieldForm()->minimum()->editor(), QStringLiteral("0"));
    // The surrounding spaces are dropped: maximum reads back as 950.5.
    retypeLine(w.fieldForm()->maximum()->editor(), QStringLiteral(" 950.5 "));

    // Field 4: a text with its validation.
    c.selectField(section, field(3));
    enter(w, "fieldLabel", QStringLiteral("Notes"));
    enter(w, "fieldId", QStringLiteral("notes"));
    retypeLine(w.fieldForm()->minimumLength()->editor(), QStringLiteral("3"));
    retypeLine(w.fieldForm()->maximumLength()->editor(), QStringLiteral("200"));
    enter(w, "fieldPattern", QStringLiteral("^[^<>]*$"));

    // Field 1: a dropdown with every general and behaviour property and two rules.
    c.selectField(section, field(0));
    // Field 1 is set up after Fields 2 to 4, so its rule conditions can pick those fields by the
    // labels just given to them.
    enter(w, "fieldLabel", QStringLiteral("Species"));
    enter(w, "fieldId", QStringLiteral("Species"));
    pick(w.fieldForm()->typeDropDown(), "Options");
    enter(w, "fieldHint", QStringLiteral("Pick one"));
    enter(w, "fieldHelperText", QStringLiteral("As on the tag"));
    // Spaces are trimmed and the blank line dropped, so this reads back as Oak, Ash, Elm.
    enter(w, "fieldOptions", QStringLiteral("Oak\n Ash \n\nElm"));
    // The default is picked as the trimmed "Ash", which matches only because the options were
    // already cleaned.
    pick(w.fieldForm()->defaultOption(), "Ash");
    // One click each: required and read-only read back true and visible false, so visible starts
    // on and the other two start off.
    click(w.fieldForm()->requiredSwitch());
    enter(w, "fieldRequiredMessage", QStringLiteral("Choose a species"));
    click(w.fieldForm()->visibleSwitch());
    click(w.fieldForm()->readOnlySwitch());

    ConditionalRulesGroup* rules = w.fieldForm()->rules();
    // Each new rule already holds one condition, which is why conditionEditor(0) is used without
    // adding a condition first.
    click(rules->addRuleButton());
    click(rules->addRuleButton());
    FieldRuleEditor* filter = rules->ruleEditor(0);
    pick(filter->actionDropDown(), "Filter dropdown options");
    // Ticking the first and third rows gives the allowed options Oak and Elm, in option order.
    click(filter->optionRow(0));
    click(filter->optionRow(2));
    pick(filter->logicDropDown(), "Any condition (OR)");
    // The label is picked but the condition stores the field's id, "protected"; the operator is
    // left at its default, read back as "equals".
    pick(filter->conditionEditor(0)->fieldDropDown(), "Protected");
    pick(filter->conditionEditor(0)->valueDropDown(), "No");
    click(filter->addConditionButton());
    pick(filter->conditionEditor(1)->fieldDropDown(), "Girth");
    pick(filter->conditionEditor(1)->operatorDropDown(), "Greater than or equal");
    // Girth is a decimal, so its condition takes a typed value, stored as the text "120.5".
    retypeLine(filter->conditionEditor(1)->valueText(), QStringLiteral("120.5"));
    FieldRuleEditor* hide = rules->ruleEditor(1);
    // This rule's logic is left untouched and reads back as all.
    pick(hide->actionDropDown(), "Hide field");
    pick(hide->conditionEditor(0)->fieldDropDown(), "Notes");
    // Is empty stores an empty value, which reads back as a null QString.
    pick(hide->conditionEditor(0)->operatorDropDown(), "Is empty");

    // Field 5: a dropdown whose options depend on Field 1.
    c.selectField(section, field(4));
    enter(w, "fieldLabel", QStringLiteral("Variety"));
    enter(w, "fieldId", QStringLiteral("variety"));
    pick(w.fieldForm()->typeDropDown(), "Options");
    enter(w, "fieldOptions", QStringLiteral("Red oak\nWhite ash"));
    // Depending on Species adds one parent-value dropdown per option, indexed as the options are:
    // Red oak maps to Oak, White ash to Ash.
    pick(w.fieldForm()->dependsOn(), "Species");
    pick(w.fieldForm()->parentValueDropDown(0), "Oak");
    pick(w.fieldForm()->parentValueDropDown(1), "Ash");

    // The temporary directory and the saved file are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trees.kvf"));
    c.saveTemplateFile(path);
    const TemplateModelPtr read = readTemplateKvf(readFile(path));
    ASSERT_NE(read, nullptr);
    // templateDifference returns an empty string when the two models match; otherwise its text
    // shows in the failure.
    EXPECT_EQ(templateDifference(*c.templateModel(), *read), std::string());

    // As entered, property by property.
    EXPECT_EQ(read->title, QStringLiteral("Tree Survey"));
    EXPECT_EQ(read->id, QStringLiteral("tree_survey_2025"));
    EXPECT_EQ(read->description, QStringLiteral("Street trees\nof the north ward"));
    EXPECT_EQ(read->version, QStringLiteral("2.0.1"));
    ASSERT_EQ(read->features.size(), 1u);
    const TemplateFeatureModel& f = *read->features[0];
    EXPECT_EQ(f.title, QStringLiteral("Trees"));
    EXPECT_EQ(f.id, QStringLiteral("street_trees"));
    EXPECT_EQ(f.description, QStringLiteral("One point per tree"));
    EXPECT_EQ(f.geometryType, TemplateGeometryType::polygon);
    EXPECT_TRUE(read->includedGeometryTypes.contains(TemplateGeometryType::polygon));
    ASSERT_EQ(f.sections.size(), 1u);
    const TemplateSectionModel& s = *f.sections[0];
    EXPECT_EQ(s.title, QStringLiteral("Tree"));
    EXPECT_EQ(s.id, QStringLiteral("tree"));
    EXPECT_EQ(s.description, QStringLiteral("About the tree"));
    ASSERT_EQ(s.fields.size(), 5u);

    const TemplateFieldModel& species = *s.fields[0];
    EXPECT_EQ(species.label, QStringLiteral("Species"));
    EXPECT_EQ(species.id, QStringLiteral("species"));
    EXPECT_EQ(species.type, TemplateFieldType::dropdown);
    EXPECT_EQ(species.hint, QStringLiteral("Pick one"));
    EXPECT_EQ(species.helperText, QStringLiteral("As on the tag"));
    EXPECT_EQ(species.options, (QStringList{"Oak", "Ash", "Elm"}));
    EXPECT_EQ(species.defaultValue, QStringLiteral("Ash"));
    EXPECT_TRUE(species.isRequired);
    EXPECT_EQ(species.requiredMessage, QStringLiteral("Choose a species"));
    EXPECT_FALSE(species.visible);
    EXPECT_TRUE(species.readOnly);
    ASSERT_EQ(species.rules.size(), 2u);
    const FieldRuleGroup& r1 = *species.rules[0];
    EXPECT_EQ(r1.action, RuleAction::filterOptions);
    EXPECT_EQ(r1.logic, RuleLogic::any);
    EXPECT_EQ(r1.allowedOptions, (QStringList{"Oak", "Elm"}));
    ASSERT_EQ(r1.conditions.size(), 2u);
    // Conditions hold ids, not labels, so the first condition names "protected".
    EXPECT_EQ(r1.conditions[0]->fieldId, QStringLiteral("protected"));
    EXPECT_EQ(r1.conditions[0]->operatorName, QStringLiteral("equals"));
    EXPECT_EQ(r1.conditions[0]->value, QStringLiteral("No"));
    EXPECT_EQ(r1.conditions[1]->fieldId, QStringLiteral("girth"));
    EXPECT_EQ(r1.conditions[1]->operatorName, QStringLiteral("greaterThanOrEqual"));
    EXPECT_EQ(r1.conditions[1]->value, QStringLiteral("120.5"));
    const FieldRuleGroup& r2 = *species.rules[1];
    EXPECT_EQ(r2.action, RuleAction::hide);
    EXPECT_EQ(r2.logic, RuleLogic::all);
    ASSERT_EQ(r2.conditions.size(), 1u);
    EXPECT_EQ(r2.conditions[0]->fieldId, QStringLiteral("notes"));
    EXPECT_EQ(r2.conditions[0]->operatorName, QStringLiteral("isEmpty"));
    EXPECT_EQ(r2.conditions[0]->value, QString());

    const TemplateFieldModel& protectedField = *s.fields[1];
    EXPECT_EQ(protectedField.id, QStringLiteral("protected"));
    EXPECT_EQ(protectedField.type, TemplateFieldType::checkbox);
    EXPECT_EQ(protectedField.defaultValue, QStringLiteral("Yes"));

    const TemplateFieldModel& girth = *s.fields[2];
    EXPECT_EQ(girth.type, TemplateFieldType::decimal);
    EXPECT_EQ(girth.minimum, 0.0);
    EXPECT_EQ(girth.maximum, 950.5);

    const TemplateFieldModel& notes = *s.fields[3];
    EXPECT_EQ(notes.type, TemplateFieldType::text);
    EXPECT_EQ(notes.minimumLength, 3);
    EXPECT_EQ(notes.maximumLength, 200);
    EXPECT_EQ(notes.pattern, QStringLiteral("^[^<>]*$"));

    const TemplateFieldModel& variety = *s.fields[4];
    EXPECT_EQ(variety.options, (QStringList{"Red oak", "White ash"}));
    EXPECT_EQ(variety.dependsOnFieldId, QStringLiteral("species"));
    // optionParentValues maps each option of this field to the value of Species it belongs to.
    EXPECT_EQ(variety.optionParentValues.value(QStringLiteral("Red oak")), QStringLiteral("Oak"));
    EXPECT_EQ(variety.optionParentValues.value(QStringLiteral("White ash")), QStringLiteral("Ash"));
}
