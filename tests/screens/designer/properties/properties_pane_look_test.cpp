#include "controllers/controller_test_support.h"
#include "screens/designer/properties/conditional_rules_group.h"
#include "screens/designer/properties/field_rule_editor.h"
#include "screens/designer/properties/properties_test_support.h"
#include "screens/designer/properties/rule_condition_editor.h"
#include "widgets/value_drop_down.h"

#include <QAbstractItemView>
#include <QImage>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// Field 1 as a dropdown of three species with two rules: a filter rule with two conditions
// (a Yes/No value and a typed value) and a show rule whose condition tests for emptiness.
void buildFieldWithRules(Scene& scene)
{
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.second);
    c.updateField({.label = QStringLiteral("Protected tree"), .type = TemplateFieldType::checkbox});
    c.selectField(scene.general, scene.third);
    c.updateField({.label = QStringLiteral("Girth (cm)"), .type = TemplateFieldType::integer});
    c.selectField(scene.general, scene.first);
    c.updateField({.id = QStringLiteral("species"),
                   .label = QStringLiteral("Species"),
                   .hint = QStringLiteral("Pick the species"),
                   .type = TemplateFieldType::dropdown,
                   .options = QStringList{"Oak", "Ash", "Beech"},
                   .required = true,
                   .requiredMessage = QStringLiteral("Choose a species")});
    c.addRuleGroup();
    c.updateRuleGroup(0, {.action = RuleAction::filterOptions});
    c.toggleRuleAllowedOption(0, QStringLiteral("Oak"), true);
    c.updateRuleCondition(0, 0, {.fieldId = QStringLiteral("field_4"), .value = QStringLiteral("Yes")});
    c.addRuleCondition(0);
    c.updateRuleCondition(0, 1,
                          {.fieldId = QStringLiteral("field_5"),
                           .operatorName = QStringLiteral("greaterThan"),
                           .value = QStringLiteral("120")});
    c.updateRuleGroup(0, {.logic = RuleLogic::any});
    c.addRuleGroup();
    c.updateRuleCondition(1, 0, {.fieldId = QStringLiteral("field_5"), .operatorName = QStringLiteral("isEmpty")});
}

// The whole form, not only the part the pane's height shows.
QImage grabWholeForm(PaneWindow& w)
{
    auto* scroll = static_cast<QScrollArea*>(w.panel->form());
    QWidget* content = scroll->widget();
    const int height = content->sizeHint().height();
    w.app->resize(w.app->width(), height + 40);
    QApplication::processEvents();
    return content->grab().toImage();
}

} // namespace

TEST(PropertiesPaneLook, AFieldWithRulesInBothThemes)
{
    for (const bool dark : {false, true}) {
        Scene scene;
        buildFieldWithRules(scene);
        PaneWindow w(scene.controller, dark);
        FieldProperties* form = w.fieldForm();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->rules()->ruleEditorCount(), 2);
        // Nothing in the form asks for more width than the pane has.
        EXPECT_LE(form->widget()->minimumSizeHint().width(), form->viewport()->width());
        const QImage image = grabWholeForm(w);
        const QString name = dark ? QStringLiteral("properties_field_rules_dark.png")
                                  : QStringLiteral("properties_field_rules_light.png");
        ASSERT_TRUE(image.save(testOutput(name)));

        // The pane's text is drawn in the theme's text colour on the theme's page, the
        // drop-downs' too, and their lists open in the theme's colours.
        const AppTheme& theme = w.app->theme();
        EXPECT_EQ(form->palette().color(QPalette::WindowText), theme.scheme.onSurface);
        ValueDropDown* type = form->typeDropDown();
        EXPECT_EQ(type->palette().color(QPalette::Text), theme.scheme.onSurface);
        type->showPopup();
        EXPECT_EQ(type->view()->palette().color(QPalette::Base), theme.palette().color(QPalette::Base));
        EXPECT_EQ(type->view()->palette().color(QPalette::Text), theme.scheme.onSurface);
        type->hidePopup();
        EXPECT_EQ(image.pixelColor(2, image.height() - 2), theme.pageBackground) << name.toStdString();
    }
}
