/*
 * Exercises PropertiesPanel inside a PaneWindow over a Scene's controller: which form shows for
 * each kind of selection, when the form is rebuilt and when it is updated in place, and how
 * PropertyTextField's debounced sends reach the controller. A send happens after a typing pause,
 * on focus loss, on Return or on sendNow, and it must keep the input's text, caret and focus.
 * Other tests drive the field form's type groups, options and defaults, numeric limits, behaviour
 * switches and dependent options. `w.elsewhere` serves to take the focus from an input, and
 * `w.explorerRow` is clicked to run `w.onExplorerRow`.
 */
#include "controllers/controller_test_support.h"
#include "screens/designer/properties/properties_test_support.h"
#include "widgets/nullable_number_field.h"
#include "widgets/switch_row.h"
#include "widgets/value_drop_down.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// The debounce plus a 150 ms margin, so any timer still pending has fired before the next check.
const int kWaitPastDebounce = PropertyTextField::kDebounceMs + 150;

// qobject_cast gives nullptr when the input's editor is not a QLineEdit.
QLineEdit* lineOf(PropertyTextField* input)
{
    return qobject_cast<QLineEdit*>(input->editor());
}

// The entry labels of a drop-down, in the order it lists them.
QStringList labelsOf(const ValueDropDown* dropDown)
{
    QStringList labels;
    for (const ChoiceEntry& entry : dropDown->entries())
        labels.append(entry.label);
    return labels;
}

} // namespace

TEST(PropertiesPanel, ShowsTheFormOfTheSelectionAndStartsAfreshOnlyForAnotherObject)
{
    Scene scene;
    FormloomController& c = scene.controller;
    FormloomController empty;
    {
        // A controller with no template gives no form, only the placeholder. The scope destroys
        // this window before the main one is built.
        PaneWindow none(empty);
        EXPECT_EQ(none.panel->form(), nullptr);
        EXPECT_TRUE(none.panel->placeholder()->isVisible());
        EXPECT_EQ(none.panel->placeholder()->text(), QStringLiteral("Select an item"));
    }

    PaneWindow w(c);
    auto* feature = dynamic_cast<FeatureProperties*>(w.panel->form());
    ASSERT_NE(feature, nullptr);
    EXPECT_FALSE(w.panel->placeholder()->isVisible());
    EXPECT_EQ(w.input("featureTitle")->label(), QStringLiteral("Feature name"));
    EXPECT_EQ(w.input("featureTitle")->text(), QStringLiteral("Trees"));
    EXPECT_EQ(feature->geometryType()->shownText(), QStringLiteral("Point"));
    // Picking Polygon writes the geometry straight through and keeps the same form object.
    feature->geometryType()->pickText(QStringLiteral("Polygon"));
    EXPECT_EQ(scene.trees->geometryType, TemplateGeometryType::polygon);
    EXPECT_EQ(w.panel->form(), feature) << "an edit of the same feature updates the form in place";

    // Selecting a different feature builds a new form.
    c.selectFeature(scene.roads);
    ASSERT_NE(w.panel->form(), feature);
    EXPECT_EQ(w.input("featureTitle")->text(), QStringLiteral("Roads"));

    c.selectSection(scene.general);
    ASSERT_NE(dynamic_cast<SectionProperties*>(w.panel->form()), nullptr);
    EXPECT_EQ(w.input("sectionTitle")->text(), QStringLiteral("General Information"));
    EXPECT_EQ(w.input("sectionId")->label(), QStringLiteral("Section ID"));

    c.selectField(scene.general, scene.second);
    FieldProperties* field = w.fieldForm();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(w.input("fieldLabel")->text(), QStringLiteral("Field 2"));
    // Selecting the same field again keeps the form; selecting a different field replaces it.
    c.selectField(scene.general, scene.second);
    EXPECT_EQ(w.fieldForm(), field);
    c.selectField(scene.general, scene.third);
    EXPECT_NE(w.fieldForm(), field);

    c.selectTemplate();
    ASSERT_NE(dynamic_cast<TemplateProperties*>(w.panel->form()), nullptr);
    EXPECT_EQ(w.input("templateTitle")->text(), QStringLiteral("Survey"));
    EXPECT_EQ(w.input("templateVersion")->text(), QStringLiteral("1.0.0"));
    EXPECT_EQ(w.input("templateDescription")->label(), QStringLiteral("Description"));

    c.deleteSelection(); // closes the template
    // Once the template is closed, the form is gone and the placeholder is back.
    EXPECT_EQ(w.panel->form(), nullptr);
    EXPECT_TRUE(w.panel->placeholder()->isVisible());
}

TEST(PropertiesPanel, DebouncedTypingSendsOnceAndFocusLossSendsAtOnce)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);
    // Counts the controller's notifications. Each take() is read here as the number since the
    // previous take.
    CountingListener notifications(c);

    // Without a pause: one send, after the wait.
    typeInto(w.input("fieldLabel"), QStringLiteral(" height"));
    // Nothing is sent while the typing pause has not yet passed.
    EXPECT_EQ(scene.first->label, QStringLiteral("Field 1"));
    // Allows up to 3 s for the debounced send; the extra 100 ms wait then shows that the typing
    // produced one send and no second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.count > 0; }, 3000));
    EXPECT_EQ(scene.first->label, QStringLiteral("Field 1 height"));
    QTest::qWait(100);
    EXPECT_EQ(notifications.take(), 1);
    EXPECT_EQ(c.statusMessage(), QStringLiteral("Field updated"));

    // The focus moved within 100 ms: the send happens then, and the timer sends nothing more.
    typeInto(w.input("fieldHint"), QStringLiteral("cm"));
    QTest::qWait(50);
    // The focus moves 50 ms after typing, well before the debounce ends, so the focus loss makes
    // the send.
    w.elsewhere->setFocus();
    EXPECT_EQ(scene.first->hint, QStringLiteral("cm"));
    EXPECT_EQ(notifications.take(), 1);
    QTest::qWait(kWaitPastDebounce);
    EXPECT_EQ(notifications.take(), 0);

    // Retyping what the property holds sends nothing.
    retype(w.input("fieldLabel"), QStringLiteral("Field 1 height"));
    w.elsewhere->setFocus();
    QTest::qWait(kWaitPastDebounce);
    EXPECT_EQ(notifications.take(), 0);
}

TEST(PropertiesPanel, ATypedIdComesBackNormalisedWithTheCaretAtTheEnd)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);
    PropertyTextField* id = w.input("fieldId");
    // "My Field" committed with Return comes back as "my_field". The caret ends at 8, the length
    // of the normalised text. The same input object stays in place and keeps the focus, because a
    // field id change does not rebuild the form.
    retype(id, QStringLiteral("My Field"));
    QTest::keyClick(id->editor(), Qt::Key_Return);
    EXPECT_EQ(scene.first->id, QStringLiteral("my_field"));
    EXPECT_EQ(lineOf(id)->text(), QStringLiteral("my_field"));
    EXPECT_EQ(lineOf(id)->cursorPosition(), 8);
    EXPECT_TRUE(id->editor()->hasFocus());
    EXPECT_EQ(w.input("fieldId"), id);
}

TEST(PropertiesPanel, InputsKeepTextCaretAndFocusWhileThePaneUpdatesAroundThem)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);
    PropertyTextField* label = w.input("fieldLabel");
    typeInto(label, QStringLiteral(" draft"));
    // The caret is moved into the middle of the text while the send is still pending.
    lineOf(label)->setCursorPosition(3);
    ASSERT_TRUE(label->hasPendingSend());

    // Other edits of the same field notify while the label waits for its pause.
    QTest::mouseClick(w.fieldForm()->requiredSwitch(), Qt::LeftButton);
    c.updateField({.hint = QStringLiteral("from elsewhere")});
    label->editor()->setFocus(); // the switch took the focus on its click, and sent the label
    EXPECT_EQ(scene.first->label, QStringLiteral("Field 1 draft"));
    EXPECT_EQ(lineOf(label)->text(), QStringLiteral("Field 1 draft"));
    EXPECT_EQ(w.input("fieldHint")->text(), QStringLiteral("from elsewhere"));
    EXPECT_TRUE(scene.first->isRequired);

    // With the caret at 5, typing "X" gives "FieldX 1 draft" with the caret at 6. The readOnly
    // update notifies again, and the label must keep that text, caret, focus and pending send.
    lineOf(label)->setCursorPosition(5);
    QTest::keyClicks(label->editor(), QStringLiteral("X"));
    c.updateField({.readOnly = true});
    EXPECT_EQ(w.input("fieldLabel"), label);
    EXPECT_EQ(lineOf(label)->text(), QStringLiteral("FieldX 1 draft"));
    EXPECT_EQ(lineOf(label)->cursorPosition(), 6);
    EXPECT_TRUE(label->editor()->hasFocus());
    EXPECT_TRUE(label->hasPendingSend());
}

TEST(PropertiesPanel, ATemplateIdStartsTheFormAfreshAndTheTypingGoesOn)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectTemplate();
    PaneWindow w(c);
    // QPointer turns null if the old form is deleted, so the comparison below stays valid after a
    // rebuild.
    QPointer<PropertiesForm> before = w.panel->form();
    retype(w.input("templateId"), QStringLiteral("Tree Survey"));
    QTest::keyClick(w.input("templateId")->editor(), Qt::Key_Return);
    EXPECT_EQ(c.templateModel()->id, QStringLiteral("tree_survey"));
    // Unlike a field id, a new template id replaces the whole form, and the focus is put back into
    // the new id input.
    EXPECT_NE(w.panel->form(), before.data());
    PropertyTextField* id = w.input("templateId");
    EXPECT_EQ(id->text(), QStringLiteral("tree_survey"));
    EXPECT_TRUE(id->editor()->hasFocus());
    // The keys append to "tree_survey", and the focus loss sends "tree_survey 2", which is
    // normalised to "tree_survey_2".
    QTest::keyClicks(id->editor(), QStringLiteral(" 2"));
    w.elsewhere->setFocus();
    EXPECT_EQ(c.templateModel()->id, QStringLiteral("tree_survey_2"));

    // Title, description and version go through the same inputs.
    retype(w.input("templateTitle"), QStringLiteral("Trees 2025"));
    // The description keeps its line break.
    retype(w.input("templateDescription"), QStringLiteral("Line one\nline two"));
    retype(w.input("templateVersion"), QStringLiteral("2.1.0"));
    w.elsewhere->setFocus();
    EXPECT_EQ(c.templateModel()->title, QStringLiteral("Trees 2025"));
    EXPECT_EQ(c.templateModel()->description, QStringLiteral("Line one\nline two"));
    EXPECT_EQ(c.templateModel()->version, QStringLiteral("2.1.0"));
}

TEST(PropertiesPanel, AnEditGoesToItsFieldWhenAnotherFieldIsPickedWithinTheWait)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);

    // A row that takes the focus: the focus loss sends before the row selects.
    auto* row = new QPushButton(QStringLiteral("Field 2"), w.elsewhere->parentWidget());
    row->setFocusPolicy(Qt::StrongFocus);
    row->show();
    QObject::connect(row, &QPushButton::clicked, row, [&] { c.selectField(scene.general, scene.second); });
    retype(w.input("fieldLabel"), QStringLiteral("Height"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(scene.first->label, QStringLiteral("Height"));
    EXPECT_EQ(c.selection().field, scene.second);
    EXPECT_EQ(w.input("fieldLabel")->text(), QStringLiteral("Field 2"));

    // A row that leaves the focus where it is commits the pane's pending edits first.
    w.onExplorerRow = [&] {
        w.panel->commitPendingEdits();
        c.selectField(scene.general, scene.third);
    };
    retype(w.input("fieldLabel"), QStringLiteral("Width"));
    QTest::mouseClick(w.explorerRow, Qt::LeftButton);
    EXPECT_EQ(scene.second->label, QStringLiteral("Width"));
    EXPECT_EQ(c.selection().field, scene.third);
    // After the wait Field 3 still has its old label, so the committed edit's timer did not fire
    // again into the new selection.
    QTest::qWait(kWaitPastDebounce);
    EXPECT_EQ(scene.third->label, QStringLiteral("Field 3"));

    // Without a commit the old form's pending send is dropped, never written elsewhere.
    w.onExplorerRow = [&] { c.selectField(scene.general, scene.first); };
    retype(w.input("fieldLabel"), QStringLiteral("Lost"));
    QTest::mouseClick(w.explorerRow, Qt::LeftButton);
    QTest::qWait(kWaitPastDebounce);
    // "Lost" went nowhere: Field 1 keeps "Height" from the first step, and Field 3 is untouched.
    EXPECT_EQ(scene.first->label, QStringLiteral("Height"));
    EXPECT_EQ(scene.third->label, QStringLiteral("Field 3"));
}

TEST(PropertiesPanel, OptionsAreStoredTrimmedAndTheTypeChoosesTheGroups)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);
    FieldProperties* form = w.fieldForm();
    EXPECT_EQ(labelsOf(form->typeDropDown()),
              (QStringList{"Text", "Integer", "Decimal", "Date", "Yes/No", "Options", "Photo", "Video"}));
    EXPECT_TRUE(form->textGroup()->isVisible());
    EXPECT_FALSE(form->dropdownGroup()->isVisible());

    form->typeDropDown()->pickText(QStringLiteral("Options"));
    // "Options" stores the dropdown type and shows only the dropdown group.
    EXPECT_EQ(scene.first->type, TemplateFieldType::dropdown);
    EXPECT_TRUE(form->dropdownGroup()->isVisible());
    EXPECT_FALSE(form->textGroup()->isVisible());
    EXPECT_FALSE(form->numericGroup()->isVisible());
    EXPECT_FALSE(form->yesNoGroup()->isVisible());

    PropertyTextField* options = w.input("fieldOptions");
    EXPECT_EQ(options->label(), QStringLiteral("Options (one per line)"));
    // The input holds "A", an empty line and "  B  ". The stored list drops the blank line and
    // trims spaces, giving {"A", "B"}, while the input keeps the raw text.
    typeInto(options, QStringLiteral("A"));
    QTest::keyClick(options->editor(), Qt::Key_Return);
    QTest::keyClick(options->editor(), Qt::Key_Return);
    QTest::keyClicks(options->editor(), QStringLiteral("  B  "));
    w.elsewhere->setFocus();
    EXPECT_EQ(scene.first->options, (QStringList{"A", "B"}));
    EXPECT_EQ(options->text(), QStringLiteral("A\n\n  B  "));

    // A line just begun survives its send.
    typeInto(options, QStringLiteral("\n"));
    options->sendNow();
    EXPECT_EQ(options->text(), QStringLiteral("A\n\n  B  \n"));
    QTest::keyClicks(options->editor(), QStringLiteral("C"));
    options->sendNow();
    EXPECT_EQ(scene.first->options, (QStringList{"A", "B", "C"}));

    // The default drop-down lists "No default" followed by the current options.
    EXPECT_EQ(labelsOf(form->defaultOption()), (QStringList{"No default", "A", "B", "C"}));
    form->defaultOption()->pickText(QStringLiteral("B"));
    EXPECT_EQ(scene.first->defaultValue, QStringLiteral("B"));
    // Removing B from the options clears B as the stored default, and the drop-down falls back to
    // "No default".
    retype(options, QStringLiteral("A\nC"));
    options->sendNow();
    EXPECT_EQ(scene.first->defaultValue, std::nullopt);
    EXPECT_EQ(form->defaultOption()->shownText(), QStringLiteral("No default"));

    form->typeDropDown()->pickText(QStringLiteral("Text"));
    EXPECT_FALSE(form->dropdownGroup()->isVisible());
    EXPECT_TRUE(form->textGroup()->isVisible());
    form->typeDropDown()->pickText(QStringLiteral("Decimal"));
    EXPECT_TRUE(form->numericGroup()->isVisible());
    EXPECT_FALSE(form->textGroup()->isVisible());
    EXPECT_EQ(form->typeDropDown()->shownText(), QStringLiteral("Decimal"));

    // A Yes/No default is stored as the text "No", and "No default" stores nullopt. The same form
    // object survives every type change in this test.
    form->typeDropDown()->pickText(QStringLiteral("Yes/No"));
    EXPECT_TRUE(form->yesNoGroup()->isVisible());
    EXPECT_EQ(labelsOf(form->yesNoDefault()), (QStringList{"No default", "Yes", "No"}));
    form->yesNoDefault()->pickText(QStringLiteral("No"));
    EXPECT_EQ(scene.first->defaultValue, QStringLiteral("No"));
    form->yesNoDefault()->pickText(QStringLiteral("No default"));
    EXPECT_EQ(scene.first->defaultValue, std::nullopt);
    EXPECT_EQ(w.fieldForm(), form);
}

TEST(PropertiesPanel, LimitsClearOnBlankOrUnparsableTextAndKeepTheirText)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    // The limits are written straight into the model, and the field is selected again before the
    // pane is built.
    scene.first->maximumLength = 40;
    scene.first->minimum = 5.0;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);
    FieldProperties* form = w.fieldForm();
    QLineEdit* maxLength = form->maximumLength()->editor();
    EXPECT_EQ(form->maximumLength()->label(), QStringLiteral("Maximum length"));
    EXPECT_EQ(maxLength->text(), QStringLiteral("40"));

    struct Case {
        const char* typed;
        std::optional<std::int64_t> stored;
    };
    // Each case first sets the maximum to 99 through the controller, so a clear shows. Blank and
    // "abc" store nullopt, while " 7 " stores 7 despite the spaces. Each time the input keeps the
    // typed text and its focus.
    for (const Case& k : {Case{"", std::nullopt}, Case{"abc", std::nullopt}, Case{" 7 ", 7}}) {
        c.updateFieldMaximumLength(99);
        retypeLine(maxLength, QString::fromUtf8(k.typed));
        EXPECT_EQ(scene.first->maximumLength, k.stored) << k.typed;
        EXPECT_EQ(maxLength->text(), QString::fromUtf8(k.typed));
        EXPECT_TRUE(maxLength->hasFocus());
    }
    retypeLine(form->minimumLength()->editor(), QStringLiteral("2"));
    EXPECT_EQ(scene.first->minimumLength, 2);
    retypeLine(w.input("fieldPattern") ? lineOf(w.input("fieldPattern")) : nullptr, QStringLiteral("^[A-Z]+$"));
    w.elsewhere->setFocus();
    EXPECT_EQ(scene.first->pattern, QStringLiteral("^[A-Z]+$"));

    // A decimal field shows its stored limits, a whole number with one decimal place.
    form->typeDropDown()->pickText(QStringLiteral("Decimal"));
    // The whole number 5 stored as the minimum is shown with one decimal place, as "5.0".
    EXPECT_EQ(form->minimum()->text(), QStringLiteral("5.0"));
    form->minimum()->editor()->setFocus(); // the hint shows in a focused box
    EXPECT_EQ(form->minimum()->editor()->placeholderText(), QStringLiteral("No limit"));
    // 7.25 is stored as typed. "x" clears the stored minimum, but the box still shows "x".
    retypeLine(form->maximum()->editor(), QStringLiteral("7.25"));
    EXPECT_EQ(scene.first->maximum, 7.25);
    retypeLine(form->minimum()->editor(), QStringLiteral("x"));
    EXPECT_EQ(scene.first->minimum, std::nullopt);
    EXPECT_EQ(form->minimum()->text(), QStringLiteral("x"));

    // Another field shows its own stored values.
    c.selectField(scene.general, scene.second);
    // Field 2 has no stored maximum, so its integer form shows an empty box.
    c.updateField({.type = TemplateFieldType::integer});
    EXPECT_EQ(w.fieldForm()->maximum()->text(), QString());
}

TEST(PropertiesPanel, BehaviourSwitchesAndTheRequiredMessage)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    PaneWindow w(c);
    FieldProperties* form = w.fieldForm();
    // The message input is shown only while the field is required.
    EXPECT_FALSE(w.input("fieldRequiredMessage")->isVisible());
    form->requiredSwitch()->click();
    EXPECT_TRUE(scene.first->isRequired);
    PropertyTextField* message = w.input("fieldRequiredMessage");
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->label(), QStringLiteral("Required validation message"));
    typeInto(message, QStringLiteral("Enter a height"));
    QTest::mouseClick(form->requiredSwitch(), Qt::LeftButton); // takes the focus, which sends the message
    EXPECT_FALSE(scene.first->isRequired);
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(scene.first->requiredMessage, QStringLiteral("Enter a height"));

    // Both switches store their flags when clicked, and a visible change made through the
    // controller turns the switch back on.
    form->visibleSwitch()->click();
    form->readOnlySwitch()->click();
    EXPECT_FALSE(scene.first->visible);
    EXPECT_TRUE(scene.first->readOnly);
    c.updateField({.visible = true});
    EXPECT_TRUE(form->visibleSwitch()->isOn());
}

TEST(PropertiesPanel, DependentOptionsOfferOnlyDropdownAndYesNoParents)
{
    Scene scene;
    FormloomController& c = scene.controller;
    // Field 2 is a Yes/No field, Field 3 a dropdown with two options, Field 1 stays text.
    c.selectField(scene.general, scene.second);
    c.updateField({.type = TemplateFieldType::checkbox});
    c.selectField(scene.general, scene.third);
    c.updateField({.type = TemplateFieldType::dropdown, .options = QStringList{"Oak", "Ash"}});
    PaneWindow w(c);
    FieldProperties* form = w.fieldForm();

    // Only Field 2, the Yes/No field, is offered besides "None". Field 1 is text, and Field 3 is
    // the field being edited.
    EXPECT_EQ(labelsOf(form->dependsOn()), (QStringList{"None", "Field 2"}));
    EXPECT_EQ(form->dependsOn()->shownText(), QStringLiteral("None"));
    EXPECT_FALSE(form->parentValuesBlock()->isVisible());

    form->dependsOn()->pickText(QStringLiteral("Field 2"));
    // The parent is stored by its id, not by its label.
    EXPECT_EQ(scene.third->dependsOnFieldId, QStringLiteral("field_4"));
    ASSERT_TRUE(form->parentValuesBlock()->isVisible());
    // There is one row for each of the field's own options (Oak, Ash), and each row's drop-down
    // offers "Not assigned" followed by the parent's values.
    ASSERT_EQ(form->parentValueRowCount(), 2);
    EXPECT_EQ(form->parentValueOption(1), QStringLiteral("Ash"));
    EXPECT_EQ(labelsOf(form->parentValueDropDown(0)), (QStringList{"Not assigned", "Yes", "No"}));
    EXPECT_EQ(form->parentValueDropDown(0)->shownText(), QStringLiteral("Not assigned"));

    form->parentValueDropDown(1)->pickText(QStringLiteral("Yes"));
    EXPECT_EQ(scene.third->optionParentValues.value(QStringLiteral("Ash")), QStringLiteral("Yes"));
    EXPECT_EQ(form->parentValueDropDown(1)->shownText(), QStringLiteral("Yes"));
    form->parentValueDropDown(1)->pickText(QStringLiteral("Not assigned"));
    // After "Not assigned", the option's parent value reads back as an empty string.
    EXPECT_EQ(scene.third->optionParentValues.value(QStringLiteral("Ash")), QString());

    // A new option gets its own row.
    retype(w.input("fieldOptions"), QStringLiteral("Oak\nAsh\nElm"));
    w.input("fieldOptions")->sendNow();
    ASSERT_EQ(form->parentValueRowCount(), 3);
    EXPECT_EQ(form->parentValueOption(2), QStringLiteral("Elm"));

    // A parent that stops being a candidate shows no entry and keeps its stored id.
    c.selectField(scene.general, scene.second);
    // Field 2 becomes text, so it is no longer a candidate parent. The drop-down shows no text,
    // but the stored id is kept.
    c.updateField({.type = TemplateFieldType::text});
    c.selectField(scene.general, scene.third);
    EXPECT_EQ(w.fieldForm()->dependsOn()->shownText(), QString());
    EXPECT_EQ(scene.third->dependsOnFieldId, QStringLiteral("field_4"));

    // Picking "None" clears the stored parent and hides the parent values block.
    w.fieldForm()->dependsOn()->pickText(QStringLiteral("None"));
    EXPECT_EQ(scene.third->dependsOnFieldId, std::nullopt);
    EXPECT_FALSE(w.fieldForm()->parentValuesBlock()->isVisible());
}
