/*
 * GUI tests for the live conditional preview screen. They build a "Site survey" template through a
 * FormloomController and show the screen in a Preview fixture. QTest then drives it with real key
 * and mouse events. The tests check the session's values, which field cards rules hide, the rule
 * debugger's texts, trailing icons, the date picker and the theme colours. Helpers find a field's
 * widget by template id across the section cards. Some tests also save screenshots under
 * FORMLOOM_TEST_OUTPUT for visual inspection.
 */
#include "screens/live_conditional_preview_screen.h"
#include "support/template_builders.h"

#include "app/lumecarta_one_formloom_app.h"
#include "platform/settings/settings_store.h"
#include "screens/live_preview/interactive_field.h"
#include "screens/live_preview/live_section.h"
#include "screens/live_preview/phone_frame.h"
#include "screens/live_preview/rule_debug_panel.h"
#include "widgets/app_button.h"
#include "widgets/modal_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

using namespace formloom;
using namespace formloom::live_preview;

using formloom::test::field;

namespace {

// Builds one rule group with the given action and one condition per triple, read as field id,
// operator name, value, in the order given. Each condition is a fresh shared object, so no two
// groups share a condition.
FieldRuleGroupPtr rule(RuleAction action, std::vector<std::array<QString, 3>> conditions)
{
    auto group = std::make_shared<FieldRuleGroup>();
    group->action = action;
    for (const auto& [fieldId, op, value] : conditions) {
        auto condition = std::make_shared<FieldRuleCondition>();
        condition->fieldId = fieldId;
        condition->operatorName = op;
        condition->value = value;
        group->conditions.push_back(condition);
    }
    return group;
}

// Converts the UTF-8 literals to QString and moves the fields in. Their order is the order in
// which the section's card lists them.
TemplateSectionPtr section(const char* id, const char* title, std::vector<TemplateFieldPtr> fields)
{
    auto s = std::make_shared<TemplateSectionModel>();
    s->id = QString::fromUtf8(id);
    s->title = QString::fromUtf8(title);
    s->fields = std::move(fields);
    return s;
}

// The template "Site survey" with one point feature:
//   Inspection: site_name (required once damaged), has_damage (Yes/No), damage_notes (shown
//               for damage), inspector (read-only), permit (an Enable rule that cannot
//               match), visit_date, checked (Yes/No, default "true");
//   Trees:      group, species (depends on group), photo, clip (video);
//   Archive:    legacy (hidden by its own flag).
void loadSiteSurvey(FormloomController& controller)
{
    // Must come before templateModel() is dereferenced on the next line; the reference then points
    // at the controller's new template.
    controller.createNewTemplate(QStringLiteral("Site survey"));
    TemplateModel& model = *controller.templateModel();
    model.description = QStringLiteral("Try the rules before the field crew does.");

    auto siteName = field("site_name", "Site name", TemplateFieldType::text);
    siteName->hint = QStringLiteral("e.g. North plot");
    // The condition compares against the Yes/No text of the checkbox drop-down, so this makes the
    // label gain " *" once "Yes" is chosen.
    siteName->rules = {rule(RuleAction::makeRequired,
                            {{QStringLiteral("has_damage"), QStringLiteral("equals"), QStringLiteral("Yes")}})};
    auto hasDamage = field("has_damage", "Has damage", TemplateFieldType::checkbox);
    auto notes = field("damage_notes", "Damage notes", TemplateFieldType::text);
    notes->helperText = QStringLiteral("Shown when damage is reported");
    notes->rules = {
        rule(RuleAction::show, {{QStringLiteral("has_damage"), QStringLiteral("equals"), QStringLiteral("Yes")}})};
    auto inspector = field("inspector", "Inspector", TemplateFieldType::text);
    inspector->readOnly = true;
    inspector->defaultValue = QStringLiteral("J. Doe");
    // With has_damage still unset the Enable rule does not match, so the permit field starts
    // disabled; choosing "No" enables it in LockForReadOnlyBlockedSignForDisabled.
    auto permit = field("permit", "Permit number", TemplateFieldType::integer);
    permit->rules = {
        rule(RuleAction::enable, {{QStringLiteral("has_damage"), QStringLiteral("equals"), QStringLiteral("No")}})};
    auto visitDate = field("visit_date", "Visit date", TemplateFieldType::date);
    auto checked = field("checked", "Checked", TemplateFieldType::checkbox);
    // A checkbox default of "true" is shown as "Yes" in the preview's drop-down, as
    // AppBarAndDefaults checks.
    checked->defaultValue = QStringLiteral("true");

    auto group = field("group", "Group", TemplateFieldType::dropdown);
    group->options = {QStringLiteral("broadleaf"), QStringLiteral("conifer")};
    auto species = field("species", "Species", TemplateFieldType::dropdown);
    species->options = {QStringLiteral("Oak"), QStringLiteral("Pine"), QStringLiteral("Ash")};
    // Each species option is tied to one group value. With group "broadleaf", Oak and Ash are
    // offered in option order; with "conifer", only Pine is.
    species->dependsOnFieldId = QStringLiteral("group");
    species->optionParentValues.insert(QStringLiteral("Oak"), QStringLiteral("broadleaf"));
    species->optionParentValues.insert(QStringLiteral("Pine"), QStringLiteral("conifer"));
    species->optionParentValues.insert(QStringLiteral("Ash"), QStringLiteral("broadleaf"));
    auto photo = field("photo", "Photo", TemplateFieldType::photo);
    auto clip = field("clip", "Clip", TemplateFieldType::video);
    auto legacy = field("legacy", "Legacy code", TemplateFieldType::text);
    // Archive holds only this field, so hiding it hides the whole Archive card, title included.
    legacy->visible = false;

    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = QStringLiteral("site");
    feature->title = QStringLiteral("Site");
    // Drives the phone header's "Polygon feature" line; with no feature at all the header falls
    // back to "Point feature".
    feature->geometryType = TemplateGeometryType::polygon;
    feature->sections = {
        section("inspection", "Inspection", {siteName, hasDamage, notes, inspector, permit, visitDate, checked}),
        section("trees", "Trees", {group, species, photo, clip}),
        section("archive", "Archive", {legacy}),
    };
    model.features = {feature};
    model.activeFeatureIndex = 0;
}

// Linear search, section by section and then field by field, returning null for an unknown id.
// comboOf, lineEditOf and shown dereference the result unchecked, so they must get ids that exist.
InteractiveField* fieldWidget(const LiveConditionalPreviewScreen& screen, const QString& id)
{
    for (const LiveSection* card : screen.sections())
        for (InteractiveField* widget : card->fields())
            if (widget->field()->id == id)
                return widget;
    return nullptr;
}

QComboBox* comboOf(const LiveConditionalPreviewScreen& screen, const char* id)
{
    // qobject_cast yields null when the field's control is not a combo box, e.g. for a text field.
    return qobject_cast<QComboBox*>(fieldWidget(screen, QString::fromUtf8(id))->control());
}

QLineEdit* lineEditOf(const LiveConditionalPreviewScreen& screen, const char* id)
{
    return qobject_cast<QLineEdit*>(fieldWidget(screen, QString::fromUtf8(id))->control());
}

bool shown(const LiveConditionalPreviewScreen& screen, const char* id)
{
    // Visibility relative to the screen, so a card hidden by a rule counts as hidden whatever the
    // state of the top-level window.
    return fieldWidget(screen, QString::fromUtf8(id))->isVisibleTo(&screen);
}

// Chooses the item of a closed drop-down as the user does with the keyboard.
void choose(QComboBox* combo, const QString& item)
{
    // findText needs an exact match. ASSERT_GE in a void helper returns from choose only; the
    // calling test keeps running.
    const int target = combo->findText(item);
    ASSERT_GE(target, 0) << item.toStdString();
    combo->setFocus();
    // An empty combo sits at index -1, and Home moves it to item 0 so the loops below have a
    // start. Example: target 2 from -1 is Home to 0, then two Down presses. Key events, unlike
    // setCurrentIndex, reach the screen the way a user's choice does.
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Home);
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Looks the app-bar button up by object name; null when the screen has no such button.
QToolButton* appBarButton(const QWidget& screen, const char* name)
{
    return screen.findChild<QToolButton*>(QString::fromUtf8(name));
}

// A shown screen over the site survey, 1280 by 860.
struct Preview {
    // The template is loaded before the screen is built, so the screen starts from the survey. The
    // two callbacks only count Home and Back-to-design presses. Activating the window and waiting
    // for exposure let focus and key clicks reach the fields; the wait's result is ignored.
    Preview()
    {
        loadSiteSurvey(controller);
        screen = std::make_unique<LiveConditionalPreviewScreen>(
            controller, [this] { ++homeCalls; }, [this] { ++designCalls; });
        screen->resize(1280, 860);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        (void)QTest::qWaitForWindowExposed(screen.get(), 2000);
    }

    // Declared before screen, so members are destroyed in reverse order and the screen goes first,
    // while the controller it uses still exists.
    FormloomController controller;
    std::unique_ptr<LiveConditionalPreviewScreen> screen;
    int homeCalls = 0;
    int designCalls = 0;
};

// Creates the output directory on every call. FORMLOOM_TEST_OUTPUT must be a string literal, as it
// is joined with "/" at compile time.
QString outputPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    return QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name;
}

} // namespace

TEST(LiveConditionalPreviewScreen, AppBarAndDefaults)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("title"))->text(),
              QStringLiteral("Live Preview \u2014 Site survey"));
    EXPECT_EQ(appBarButton(screen, "homeButton")->toolTip(), QStringLiteral("Home"));
    EXPECT_EQ(appBarButton(screen, "resetButton")->toolTip(), QStringLiteral("Reset test values"));
    EXPECT_EQ(screen.phoneHeader()->title(), QStringLiteral("Site survey"));
    EXPECT_EQ(screen.phoneHeader()->geometryLine(), QStringLiteral("Polygon feature"));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("templateDescription"))->text(),
              QStringLiteral("Try the rules before the field crew does."));
    // At a 1280 by 860 window the phone body is 450 wide and the debugger 360.
    EXPECT_EQ(static_cast<PhoneFrame*>(screen.findChild<QWidget*>(QStringLiteral("phone")))->bodyRect().width(), 450);
    EXPECT_EQ(screen.debugger()->width(), 360);

    // Defaults: "true" reads as Yes; no default leaves the Yes/No hint.
    EXPECT_EQ(comboOf(screen, "checked")->currentText(), QStringLiteral("Yes"));
    QComboBox* damage = comboOf(screen, "has_damage");
    // Index -1 means no value, so the combo shows its placeholder instead of an item.
    EXPECT_EQ(damage->currentIndex(), -1);
    EXPECT_EQ(damage->placeholderText(), QStringLiteral("Select Yes or No"));
    EXPECT_EQ(lineEditOf(screen, "inspector")->text(), QStringLiteral("J. Doe"));
    EXPECT_EQ(lineEditOf(screen, "site_name")->placeholderText(), QStringLiteral("e.g. North plot"));

    // A section whose every field is hidden is not shown, title and all.
    ASSERT_EQ(screen.sections().size(), 3u);
    EXPECT_TRUE(screen.sections()[1]->isVisibleTo(&screen));
    EXPECT_FALSE(screen.sections()[2]->isVisibleTo(&screen));

    // Nothing is selected at first; the debugger inspects the first field.
    EXPECT_FALSE(screen.session().selectedFieldId().has_value());
    EXPECT_EQ(screen.debugger()->inspectBox()->currentText(), QStringLiteral("Site name"));
    // Twelve entries are the 7 Inspection, 4 Trees and 1 Archive fields, so hidden fields such as
    // legacy and damage_notes are still listed.
    EXPECT_EQ(screen.debugger()->inspectBox()->count(), 12);

    // Each button calls its own callback once, checked by the two counters.
    appBarButton(screen, "homeButton")->click();
    screen.findChild<QToolButton*>(QStringLiteral("backToDesignButton"))->click();
    EXPECT_EQ(p.homeCalls, 1);
    EXPECT_EQ(p.designCalls, 1);
}

TEST(LiveConditionalPreviewScreen, ShowRuleFollowsYesAndResetHidesItAgain)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    EXPECT_FALSE(shown(screen, "damage_notes"));

    choose(comboOf(screen, "has_damage"), QStringLiteral("Yes"));
    EXPECT_EQ(screen.session().value(QStringLiteral("has_damage")), QStringLiteral("Yes"));
    EXPECT_TRUE(shown(screen, "damage_notes"));
    // The Make required rule on site_name matches once has_damage is "Yes", which adds the star.
    EXPECT_EQ(fieldWidget(screen, QStringLiteral("site_name"))->labelText(), QStringLiteral("Site name *"));
    EXPECT_EQ(
        fieldWidget(screen, QStringLiteral("damage_notes"))->findChild<QLabel*>(QStringLiteral("helperText"))->text(),
        QStringLiteral("Shown when damage is reported"));

    choose(comboOf(screen, "has_damage"), QStringLiteral("No"));
    EXPECT_FALSE(shown(screen, "damage_notes"));
    choose(comboOf(screen, "has_damage"), QStringLiteral("Yes"));
    EXPECT_TRUE(shown(screen, "damage_notes"));

    // Reset clears every test value, so the rules are evaluated again against empty values: the
    // Show rule and the Make required rule stop matching.
    appBarButton(screen, "resetButton")->click();
    EXPECT_FALSE(shown(screen, "damage_notes"));
    EXPECT_EQ(comboOf(screen, "has_damage")->currentIndex(), -1);
    EXPECT_EQ(fieldWidget(screen, QStringLiteral("site_name"))->labelText(), QStringLiteral("Site name"));
    // The reset keeps the selection that the first choice made.
    EXPECT_EQ(screen.session().selectedFieldId(), QStringLiteral("has_damage"));
}

TEST(LiveConditionalPreviewScreen, AnEditOfTheRulesCountsFromTheNextChange)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    FormloomController& controller = p.controller;
    EXPECT_FALSE(shown(screen, "damage_notes"));

    // fields[2] of Inspection is damage_notes. selectField makes it the controller's current
    // field, so removeRuleGroup(0) drops its only rule, the Show rule.
    const TemplateSectionPtr inspection = controller.templateModel()->sections().front();
    controller.selectField(inspection, inspection->fields[2]);
    controller.removeRuleGroup(0);
    // The card stays hidden after the edit until a value changes. With no Show rule left, the next
    // evaluation shows it even for "No".
    choose(comboOf(screen, "has_damage"), QStringLiteral("No"));
    EXPECT_TRUE(shown(screen, "damage_notes"));
}

TEST(LiveConditionalPreviewScreen, TypingSelectsTheFieldKeepsFocusAndCaretAndExplains)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    QLineEdit* edit = lineEditOf(screen, "site_name");
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // Typing also selects the field, and the edit keeps focus afterwards.
    QTest::keyClicks(edit, QStringLiteral("Oak grove"));
    EXPECT_EQ(screen.session().value(QStringLiteral("site_name")), QStringLiteral("Oak grove"));
    EXPECT_EQ(screen.session().selectedFieldId(), QStringLiteral("site_name"));
    EXPECT_TRUE(fieldWidget(screen, QStringLiteral("site_name"))->isSelected());
    EXPECT_TRUE(edit->hasFocus());

    // Typing in the middle keeps the caret where it is.
    edit->setCursorPosition(3);
    QTest::keyClicks(edit, QStringLiteral("en"));
    EXPECT_EQ(edit->text(), QStringLiteral("Oaken grove"));
    EXPECT_EQ(edit->cursorPosition(), 5);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(screen.session().value(QStringLiteral("site_name")), QStringLiteral("Oaken grove"));

    const RuleDebugPanel& debugger = *screen.debugger();
    EXPECT_EQ(debugger.inspectBox()->currentText(), QStringLiteral("Site name"));
    EXPECT_EQ(debugger.chipTexts(), QStringList({QStringLiteral("Visible"), QStringLiteral("Enabled"),
                                                 QStringLiteral("Optional"), QStringLiteral("Editable")}));
    EXPECT_EQ(debugger.currentValue(), QStringLiteral("Oaken grove"));
    // Before has_damage has a value, the Make required rule does not match, so the field reads
    // optional.
    EXPECT_EQ(debugger.evaluationLines(),
              QStringList(
                  {QStringLiteral("\u2022 Base: visible, enabled, optional, editable"),
                   QStringLiteral("\u2022 A Make required rule exists, so the field starts optional until it matches."),
                   QStringLiteral("\u2022 Rule 1: AND Make required \u2014 not matched.")}));

    // A later value does not move the selection; a choice in the debugger does.
    choose(comboOf(screen, "has_damage"), QStringLiteral("Yes"));
    EXPECT_EQ(debugger.inspectBox()->currentText(), QStringLiteral("Site name"));
    // Chip 2 holds the requirement state, which turns to Required once the rule matches.
    EXPECT_EQ(debugger.chipTexts()[2], QStringLiteral("Required"));
    QComboBox* inspect = debugger.inspectBox();
    // setCurrentIndex does not emit activated, so the test emits it by hand to stand for a user's
    // choice in the debugger.
    inspect->setCurrentIndex(inspect->findText(QStringLiteral("Inspector")));
    Q_EMIT inspect->activated(inspect->currentIndex());
    EXPECT_EQ(screen.session().selectedFieldId(), QStringLiteral("inspector"));
    EXPECT_TRUE(fieldWidget(screen, QStringLiteral("inspector"))->isSelected());
    EXPECT_FALSE(fieldWidget(screen, QStringLiteral("site_name"))->isSelected());
    EXPECT_EQ(debugger.chipTexts()[3], QStringLiteral("Read-only"));

    // Tapping a field's frame selects it.
    InteractiveField* permit = fieldWidget(screen, QStringLiteral("permit"));
    // (3, 3) lies in the card's frame rather than in its control.
    QTest::mouseClick(permit, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(screen.session().selectedFieldId(), QStringLiteral("permit"));
    EXPECT_EQ(debugger.inspectBox()->currentText(), QStringLiteral("Permit number"));
}

TEST(LiveConditionalPreviewScreen, LockForReadOnlyBlockedSignForDisabled)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    InteractiveField* inspector = fieldWidget(screen, QStringLiteral("inspector"));
    EXPECT_EQ(inspector->trailingIcon(), TrailingIcon::lock);
    EXPECT_FALSE(inspector->isInteractive());
    EXPECT_FALSE(inspector->control()->isEnabled());
    // Keys sent to the disabled control leave the default text unchanged.
    QTest::keyClicks(inspector->control(), QStringLiteral("x"));
    EXPECT_EQ(lineEditOf(screen, "inspector")->text(), QStringLiteral("J. Doe"));

    InteractiveField* permit = fieldWidget(screen, QStringLiteral("permit"));
    EXPECT_EQ(permit->trailingIcon(), TrailingIcon::blocked);
    EXPECT_FALSE(permit->control()->isEnabled());
    // Disabled and read-only are separate states: permit is disabled by its rule but is not a
    // read-only edit.
    EXPECT_FALSE(lineEditOf(screen, "permit")->isReadOnly());

    EXPECT_EQ(fieldWidget(screen, QStringLiteral("site_name"))->trailingIcon(), TrailingIcon::none);
    EXPECT_EQ(fieldWidget(screen, QStringLiteral("visit_date"))->trailingIcon(), TrailingIcon::calendar);

    // The Enable rule matching makes the field take input and drops the sign.
    choose(comboOf(screen, "has_damage"), QStringLiteral("No"));
    EXPECT_EQ(permit->trailingIcon(), TrailingIcon::none);
    EXPECT_TRUE(permit->control()->isEnabled());
    // The integer field takes "12a" as typed, and the session stores it verbatim.
    QTest::keyClicks(permit->control(), QStringLiteral("12a")); // typed characters are not filtered
    EXPECT_EQ(screen.session().value(QStringLiteral("permit")), QStringLiteral("12a"));
}

TEST(LiveConditionalPreviewScreen, DependentDropdownOffersByParentAndKeepsAFilteredValue)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    QComboBox* species = comboOf(screen, "species");
    // With group unset no parent value matches, so species offers nothing.
    EXPECT_EQ(species->count(), 0);
    EXPECT_EQ(species->currentIndex(), -1);

    choose(comboOf(screen, "group"), QStringLiteral("conifer"));
    ASSERT_EQ(species->count(), 1);
    EXPECT_EQ(species->itemText(0), QStringLiteral("Pine"));
    choose(species, QStringLiteral("Pine"));
    EXPECT_EQ(screen.session().value(QStringLiteral("species")), QStringLiteral("Pine"));

    choose(comboOf(screen, "group"), QStringLiteral("broadleaf"));
    ASSERT_EQ(species->count(), 2);
    EXPECT_EQ(species->itemText(0), QStringLiteral("Oak"));
    EXPECT_EQ(species->itemText(1), QStringLiteral("Ash"));
    // Pine is no longer offered under broadleaf, so the combo shows no item. The session still
    // holds Pine, and the debugger reports it.
    EXPECT_EQ(species->currentIndex(), -1);
    EXPECT_EQ(screen.session().value(QStringLiteral("species")), QStringLiteral("Pine"));
    screen.selectField(QStringLiteral("species"));
    EXPECT_EQ(screen.debugger()->currentValue(), QStringLiteral("Pine"));
}

TEST(LiveConditionalPreviewScreen, SimulateShowsTheTestPhotoAndVideoIsOnlyAButton)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    InteractiveField* photo = fieldWidget(screen, QStringLiteral("photo"));
    EXPECT_EQ(photo->photoText(), QStringLiteral("No test photo captured"));
    ASSERT_NE(photo->simulateButton(), nullptr);
    // Simulate stores the fixed name test_photo.jpg both on the card and in the session.
    QTest::mouseClick(photo->simulateButton(), Qt::LeftButton);
    EXPECT_EQ(photo->photoText(), QStringLiteral("test_photo.jpg"));
    EXPECT_EQ(screen.session().value(QStringLiteral("photo")), QStringLiteral("test_photo.jpg"));

    InteractiveField* clip = fieldWidget(screen, QStringLiteral("clip"));
    EXPECT_EQ(qobject_cast<QPushButton*>(clip->control())->text(), QStringLiteral("Capture video"));
    EXPECT_TRUE(clip->labelText().isEmpty());
    // The video control is just a button. Clicking it leaves the clip's value empty, and the card
    // shows no label text.
    QTest::mouseClick(clip->control(), Qt::LeftButton);
    EXPECT_FALSE(screen.session().values().value(QStringLiteral("clip"))->text().size() > 0);
}

TEST(LiveConditionalPreviewScreen, DatePickerIsBoundedAndSendsYearMonthDay)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    QLineEdit* date = lineEditOf(screen, "visit_date");
    // The date edit is read-only, so a value only comes through the picker dialog.
    EXPECT_TRUE(date->isReadOnly());
    QTest::mouseClick(date, Qt::LeftButton);
    auto* dialog = screen.findChild<ModalDialog*>(QStringLiteral("datePicker"));
    ASSERT_NE(dialog, nullptr);
    auto* calendar = dialog->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    // With no value yet, the calendar opens on today's date.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    calendar->setSelectedDate(QDate(2024, 3, 5));
    // Lets the calendar repaint before the screenshot is taken.
    QApplication::processEvents();
    screen.grab().save(outputPath(QStringLiteral("live_preview_date_picker.png")));
    // The OK button is found by its text, since the dialog's buttons carry no object names here.
    for (AppButton* button : dialog->findChildren<AppButton*>())
        if (button->text() == QStringLiteral("OK"))
            button->click();
    EXPECT_EQ(screen.session().value(QStringLiteral("visit_date")), QStringLiteral("2024-03-05"));
    // The picked date is stored and shown as year-month-day, e.g. 5 March 2024 as "2024-03-05".
    EXPECT_EQ(date->text(), QStringLiteral("2024-03-05"));

    // Escape closes the picker without a value.
    QTest::mouseClick(date, Qt::LeftButton);
    // findChildren may still return the first dialog, so the last match is taken, the one this
    // click opened.
    auto* again = screen.findChildren<ModalDialog*>(QStringLiteral("datePicker")).constLast();
    again->findChild<QCalendarWidget*>()->setSelectedDate(QDate(1999, 12, 31));
    // Escape dismisses the picker, so the 1999 date chosen in it never reaches the session.
    QTest::keyClick(again, Qt::Key_Escape);
    EXPECT_EQ(screen.session().value(QStringLiteral("visit_date")), QStringLiteral("2024-03-05"));
}

TEST(LiveConditionalPreviewScreen, DebuggerToggle)
{
    Preview p;
    LiveConditionalPreviewScreen& screen = *p.screen;
    QToolButton* toggle = appBarButton(screen, "debuggerButton");
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide rule debugger"));
    EXPECT_TRUE(screen.debugger()->isVisibleTo(&screen));
    // The icon's pixels are kept to check that hiding the debugger swaps to a different icon.
    const QImage filled = toggle->icon().pixmap(24).toImage();
    toggle->click();
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show rule debugger"));
    EXPECT_FALSE(screen.debugger()->isVisibleTo(&screen));
    EXPECT_NE(toggle->icon().pixmap(24).toImage(), filled);
    toggle->click();
    EXPECT_TRUE(screen.debugger()->isVisibleTo(&screen));
}

TEST(LiveConditionalPreviewScreen, NoTemplateAndNoFeature)
{
    FormloomController controller;
    int homeCalls = 0;
    {
        // The inner scope destroys this screen before the template is created below; empty
        // callbacks are accepted.
        LiveConditionalPreviewScreen screen(controller, [&] { ++homeCalls; }, {});
        EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Preview"));
        EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("noTemplate"))->text(),
                  QStringLiteral("Create or open a template before previewing it."));
        // Without a template, reset and back-to-design are hidden and only Home stays.
        EXPECT_TRUE(screen.findChild<QToolButton*>(QStringLiteral("resetButton"))->isHidden());
        EXPECT_TRUE(screen.findChild<QToolButton*>(QStringLiteral("backToDesignButton"))->isHidden());
        appBarButton(screen, "homeButton")->click();
        EXPECT_EQ(homeCalls, 1);
    }

    controller.createNewTemplate(QStringLiteral("Empty"));
    // A template with no features: the header falls back to "Point feature", no section cards are
    // built, and the debugger shows its placeholder with an empty inspect box.
    controller.templateModel()->features.clear();
    LiveConditionalPreviewScreen screen(controller, {}, {});
    EXPECT_EQ(screen.phoneHeader()->geometryLine(), QStringLiteral("Point feature"));
    EXPECT_TRUE(screen.sections().empty());
    EXPECT_TRUE(screen.debugger()->showsPlaceholder());
    EXPECT_EQ(screen.debugger()->inspectBox()->count(), 0);
}

TEST(LiveConditionalPreviewScreen, PhoneStaysLightInTheDarkThemeAndGrabs)
{
    for (const bool dark : {false, true}) {
        auto settings = std::make_shared<platform::InMemorySettingsStore>();
        settings->setString(QStringLiteral("app_theme_preference"),
                            dark ? QStringLiteral("dark") : QStringLiteral("light"));
        LumecartaOneFormloomApp root(false, std::nullopt, settings, nullptr);
        // Hides the home page so the preview is what the root's layout shows.
        root.home()->hide();
        FormloomController controller;
        loadSiteSurvey(controller);
        // The root is the parent and owns the screen, so both are destroyed at the end of each
        // pass.
        auto* screen = new LiveConditionalPreviewScreen(controller, {}, {}, &root);
        root.layout()->addWidget(screen);
        root.resize(1280, 860);
        root.show();
        (void)QTest::qWaitForWindowExposed(&root, 2000);
        // Values set in code take the same rule path as input: "Yes" shows damage_notes before its
        // text is set.
        screen->setValue(QStringLiteral("has_damage"), QStringLiteral("Yes"));
        screen->setValue(QStringLiteral("group"), QStringLiteral("broadleaf"));
        screen->setValue(QStringLiteral("damage_notes"), QStringLiteral("Cracked beam"));
        screen->selectField(QStringLiteral("damage_notes"));

        QApplication::processEvents();
        const QImage image = root.grab().toImage();
        image.save(
            outputPath(dark ? QStringLiteral("live_preview_dark.png") : QStringLiteral("live_preview_light.png")));

        if (!dark) {
            // The whole form, also what lies below the phone's fold.
            QWidget* form = screen->findChild<QScrollArea*>(QStringLiteral("phoneForm"))->widget();
            form->grab().save(outputPath(QStringLiteral("live_preview_form_light.png")));
        }

        // The header's own colour, probed right of its texts.
        const PhoneHeader* header = screen->phoneHeader();
        // Probed 30 px left of the header's right edge at half its height, mapped into root
        // coordinates. The grab is in device pixels, so the point is scaled: at ratio 2, (900, 20)
        // becomes (1800, 40).
        const QPoint probe = header->mapTo(&root, QPoint(header->width() - 30, header->height() / 2));
        const qreal ratio = image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor((probe * ratio)), QColor::fromRgba(PhoneHeader::kColor))
            << (dark ? "dark" : "light");
        // The phone's form is white in both themes; the page round it follows the theme.
        const QWidget* form = screen->findChild<QWidget*>(QStringLiteral("phoneForm"));
        const QPoint inForm = form->mapTo(&root, QPoint(4, form->height() - 4));
        EXPECT_EQ(image.pixelColor(inForm * ratio), QColor(Qt::white)) << (dark ? "dark" : "light");
        const QPoint page = screen->mapTo(&root, QPoint(6, screen->height() - 6));
        // Lightness under 60 counts as dark, so the page must be dark exactly in the dark pass.
        EXPECT_EQ(image.pixelColor(page * ratio).lightness() < 60, dark);
        // Text on the phone is dark in both themes.
        EXPECT_LT(lineEditOf(*screen, "site_name")->palette().color(QPalette::Text).lightness(), 80);
    }
}

TEST(LiveConditionalPreviewScreen, ThemeChangeRedrawsTheBarAndLeavesThePhoneLight)
{
    auto settings = std::make_shared<platform::InMemorySettingsStore>();
    settings->setString(QStringLiteral("app_theme_preference"), QStringLiteral("light"));
    LumecartaOneFormloomApp root(false, std::nullopt, settings, nullptr);
    FormloomController controller;
    loadSiteSurvey(controller);
    auto* screen = new LiveConditionalPreviewScreen(controller, {}, {}, &root);
    root.layout()->addWidget(screen);
    QToolButton* home = appBarButton(*screen, "homeButton");
    const QImage lightIcon = home->icon().pixmap(24).toImage();
    const QColor phoneText = lineEditOf(*screen, "site_name")->palette().color(QPalette::Text);

    // Switching the theme takes effect after events are processed, so the test waits until the
    // root's window colour equals the theme's page background.
    root.setTheme(AppThemePreference::dark);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return root.palette().color(QPalette::Window) == root.theme().pageBackground; }, 2000));
    EXPECT_NE(home->icon().pixmap(24).toImage(), lightIcon);
    // The phone keeps its text colour through the theme change.
    EXPECT_EQ(lineEditOf(*screen, "site_name")->palette().color(QPalette::Text), phoneText);
}

TEST(LiveConditionalPreviewScreen, DatePickerHighlightsTheDayItReturnsInTheWindowsLocale)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Preview p;
        LiveConditionalPreviewScreen& screen = *p.screen;
        // The window's root sets US English, whose weeks start on Sunday.
        screen.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        screen.setPalette(
            AppTheme::build(theme == QLatin1String("dark") ? Brightness::dark : Brightness::light).palette());
        QTest::mouseClick(lineEditOf(screen, "visit_date"), Qt::LeftButton);
        auto* calendar = screen.findChild<ModalDialog*>(QStringLiteral("datePicker"))->findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
        auto* grid = calendar->findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        QApplication::processEvents();
        const QModelIndex highlighted = grid->currentIndex();
        // Qt numbers Monday 1 through Sunday 7, so dayOfWeek % 7 maps Sunday to 0 and Saturday to
        // 6. With weeks starting on Sunday, a Wednesday (3) must sit in column 3.
        const QDate selected = calendar->selectedDate();
        EXPECT_EQ(highlighted.data().toInt(), selected.day());
        // Column 0 holds the week's first day.
        EXPECT_EQ(highlighted.column(), (selected.dayOfWeek() % 7)) << selected.toString(Qt::ISODate).toStdString();
        screen.grab().save(outputPath(QStringLiteral("live_preview_date_picker_") + theme + QStringLiteral(".png")));
        for (AppButton* button : screen.findChildren<AppButton*>())
            if (button->text() == QStringLiteral("OK"))
                button->click();
        // dateValue gives the stored form of the date, the same year-month-day text the picker
        // sends.
        EXPECT_EQ(screen.session().value(QStringLiteral("visit_date")), LivePreviewSession::dateValue(selected));
    }
}

TEST(LiveConditionalPreviewScreen, TheFormScrollsWithAMouseDragThatStartsBesideItsFields)
{
    Preview p;
    // At 560 high the form is taller than the phone, so it has something to scroll.
    p.screen->resize(1280, 560);
    QApplication::processEvents();
    auto* form = p.screen->findChild<QScrollArea*>(QStringLiteral("phoneForm"));
    ASSERT_NE(form, nullptr);
    ASSERT_GT(form->verticalScrollBar()->maximum(), 0) << "the form is taller than the phone";
    // In the form's left margin, where no field is.
    QWindow* window = p.screen->windowHandle();
    // Six pixels in from the viewport's left and 20 above its bottom, a spot with no field under
    // it.
    const QPoint from = form->viewport()->mapTo(p.screen.get(), QPoint(6, form->viewport()->height() - 20));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Twelve 12-pixel moves, 144 pixels up in all, with short waits between events.
    for (int step = 1; step <= 12; ++step) {
        QTest::qWait(5);
        QTest::mouseMove(window, from - QPoint(0, 12 * step));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(0, 144));
    // The scroll may still be moving after the release, so the test polls for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->verticalScrollBar()->value() > 0; }, 2000));
}

TEST(LiveConditionalPreviewScreen, FieldTextsAskForTheirFractionalSizes)
{
    Preview p;
    const InteractiveField* notes = fieldWidget(*p.screen, QStringLiteral("damage_notes"));
    ASSERT_NE(notes, nullptr);
    const struct {
        const char* name;
        double pixels;
    } sizes[] = {{"fieldLabel", 12.5}, {"helperText", 11.5}};
    for (const auto& size : sizes) {
        const auto* label = notes->findChild<QLabel*>(QString::fromUtf8(size.name));
        ASSERT_NE(label, nullptr) << size.name;
        // Times 4/3 turns points into pixels at 96 per inch; 12.5 pixels is 9.375 points. The 0.01
        // tolerance allows for rounding.
        EXPECT_NEAR(label->font().pointSizeF() * 4 / 3, size.pixels, 0.01) << size.name;
    }
}
