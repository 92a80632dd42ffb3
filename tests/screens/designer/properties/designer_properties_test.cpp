// The Properties pane inside the designer screen: the toolbar's commands act on what the
// user typed into it, and how the designer looks with a field's rules in the pane.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/formloom_controller.h"
#include "platform/settings/settings_store.h"
#include "screens/designer/main_toolbar.h"
#include "screens/designer/properties/conditional_rules_group.h"
#include "screens/designer/properties/field_properties.h"
#include "screens/designer/properties/properties_panel.h"
#include "screens/designer/properties/properties_test_support.h"
#include "screens/formloom_home_screen.h"
#include "support/test_support.h"
#include "widgets/app_button.h"
#include "widgets/desktop_services.h"
#include "widgets/panel.h"
#include "widgets/property_text_field.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace formloom;
using namespace formloom::test;

namespace {

// Builds the full home screen inside a root window whose settings store holds `theme` as the app
// theme preference. The screen is parented to the root, and the window is shown and made active at
// 1280×860 before any test step runs.
struct Designer {
    explicit Designer(const QString& theme = QStringLiteral("light"))
    {
        auto store = std::make_shared<platform::InMemorySettingsStore>();
        store->setString(QStringLiteral("app_theme_preference"), theme);
        root = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, nullptr);
        root->home()->hide();
        // `desktop` is handed to the screen; the save test queues a path in desktop.fileAnswers
        // before clicking Save and then expects the file at that path.
        screen = new FormloomHomeScreen(controller, AppThemePreference::system, {}, {}, {}, {}, desktop, root.get());
        root->layout()->addWidget(screen);
        root->resize(1280, 860);
        root->show();
        root->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
    }

    PropertiesPanel* pane() const { return screen->propertiesPane(); }
    // Looks up a named text input in the pane's current form. A form must be showing, because
    // pane()->form() is dereferenced without a check.
    PropertyTextField* input(const char* name) const { return pane()->form()->textField(QString::fromUtf8(name)); }
    // ASSERT_NE inside this void helper ends only the helper on failure; the calling test goes on,
    // so a missing button shows up as a failure message naming the label.
    void clickToolbar(const char* label)
    {
        AppButton* button = screen->toolbar()->button(QString::fromUtf8(label));
        ASSERT_NE(button, nullptr) << label;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Declared first, so it is destroyed after the root and the screen that refers to it.
    FormloomController controller;
    ScriptedDesktopServices desktop;
    std::unique_ptr<LumecartaOneFormloomApp> root;
    FormloomHomeScreen* screen;
};

} // namespace

// With no template open, the panel has no header controls, its body is the pane, and the pane
// shows its placeholder.
TEST(DesignerProperties, ThePaneIsTheBodyOfTheProperties330Wide)
{
    Designer d;
    ASSERT_NE(d.pane(), nullptr);
    EXPECT_EQ(d.screen->propertiesPanel()->title(), QStringLiteral("Properties"));
    EXPECT_TRUE(d.screen->propertiesPanel()->headerControls().isEmpty());
    EXPECT_EQ(d.screen->propertiesPanel()->body(), d.pane());
    EXPECT_EQ(d.screen->propertiesPanel()->width(), FormloomHomeScreen::kPropertiesWidth);
    EXPECT_TRUE(d.pane()->placeholder()->isVisible());
}

TEST(DesignerProperties, ToolbarCommandsActOnTheTextBeingTyped)
{
    Designer d;
    FormloomController& c = d.controller;
    // A new template with one point feature and one field; addField leaves the new field selected,
    // and `first` keeps it.
    c.createNewTemplate(QStringLiteral("Plan"), {TemplateGeometryType::point});
    c.addFeature(TemplateGeometryType::point, QStringLiteral("Trees"));
    c.addField();
    const TemplateFieldPtr first = c.selection().field;

    // Typed without a pause, then "Add Field": the label reaches the field it was typed
    // for before the new field is added and selected.
    typeInto(d.input("fieldLabel"), QStringLiteral(" height"));
    d.clickToolbar("Add Field");
    EXPECT_EQ(first->label, QStringLiteral("Field 1 height"));
    ASSERT_NE(c.selection().field, first);
    EXPECT_EQ(c.selection().field->label, QStringLiteral("Field 2"));
    EXPECT_EQ(d.input("fieldLabel")->text(), QStringLiteral("Field 2"));
    // Waiting past the debounce checks that the abandoned timer never writes " height" into Field
    // 2.
    QTest::qWait(PropertyTextField::kDebounceMs + 150);
    EXPECT_EQ(c.selection().field->label, QStringLiteral("Field 2"));

    // The same for a save: the file holds the typed text.
    QTemporaryDir dir;
    // The queued answer has no extension, and the test expects the saved file at "plan.kvf".
    d.desktop.fileAnswers.append(dir.filePath(QStringLiteral("plan")));
    typeInto(d.input("fieldHint"), QStringLiteral("in metres"));
    d.clickToolbar("Save");
    // Checks the saved text, so the hint typed just before Save must have been sent before the
    // file was written.
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("plan.kvf"))).contains("\"hint\": \"in metres\""));
}

TEST(DesignerProperties, LooksRightWithAFieldsRulesInBothThemes)
{
    // Each theme gets its own Designer, and so its own controller and window.
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Designer d(theme);
        FormloomController& c = d.controller;
        c.createNewTemplate(QStringLiteral("Tree Survey"), {TemplateGeometryType::point});
        c.addFeature(TemplateGeometryType::point, QStringLiteral("Trees"));
        c.addField();
        c.addField();
        // The second addField left Field 2 selected, so these edits and the rule calls below apply
        // to it.
        c.updateField({.label = QStringLiteral("Species"),
                       .type = TemplateFieldType::dropdown,
                       .options = QStringList{"Oak", "Ash"}});
        c.addRuleGroup();
        // Sets the value of condition 0 in rule group 0, the group just added.
        c.updateRuleCondition(0, 0, {.value = QStringLiteral("12")});
        QApplication::processEvents(); // the layout settles as it does before a paint
        const QImage image = d.root->grab().toImage();
        const QString name = QStringLiteral("designer_properties_%1.png").arg(theme);
        ASSERT_TRUE(image.save(testOutput(name)));
        auto* form = dynamic_cast<FieldProperties*>(d.pane()->form());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->rules()->ruleEditorCount(), 1);
        // The form's minimum width fits inside its viewport, so no content is cut off at the
        // pane's width.
        EXPECT_LE(form->widget()->minimumSizeHint().width(), form->viewport()->width());
    }
}
