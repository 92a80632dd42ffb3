// The designer as the main window's shell shows it in design mode.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/formloom_controller.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "screens/designer/properties/properties_panel.h"
#include "screens/designer/top_menu_bar.h"
#include "screens/formloom_home_screen.h"
#include "screens/live_conditional_preview_screen.h"
#include "widgets/app_button.h"
#include "widgets/desktop_services.h"
#include "widgets/menu_panel.h"
#include "widgets/value_drop_down.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A main window's root on an in-memory store holding `theme`, shown at `size`.
std::unique_ptr<LumecartaOneFormloomApp> shownApp(const QString& theme, QSize size)
{
    // The theme is stored under "app_theme_preference" before the app is built, so the app starts
    // in that theme.
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"), theme);
    auto app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, nullptr, nullptr,
                                                         std::make_shared<ScriptedDesktopServices>());
    app->resize(size);
    app->show();
    // Makes the new window the active one before any simulated input reaches it.
    QApplication::setActiveWindow(app.get());
    return app;
}

} // namespace

TEST(DesignerInShell, DesignModeShowsTheDesignerOnTheShellsControllerWithItsCallbacks)
{
    const auto root = shownApp(QStringLiteral("light"), QSize(1280, 800));
    LumecartaOneFormloomApp& app = *root;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    auto* shell = dynamic_cast<AppShellScreen*>(app.home());
    ASSERT_NE(shell, nullptr);

    // Without a template the designer has no Preview command.
    shell->setMode(AppMode::design);
    // In design mode the shell's mode view is the designer, built on the shell's own controller.
    auto* designer = dynamic_cast<FormloomHomeScreen*>(shell->modeView());
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(&designer->controller(), &shell->controller());
    // The designer fills the shell.
    EXPECT_EQ(designer->geometry(), shell->rect());
    EXPECT_TRUE(designer->isVisible());
    // With no template open, Preview is disabled.
    EXPECT_FALSE(designer->menuBar()->previewButton()->isEnabled());
    EXPECT_EQ(designer->themePreference(), AppThemePreference::light);

    // A theme chosen in the Tools menu takes effect and its check mark follows.
    TopMenuBar* bar = designer->menuBar();
    bar->toolsButton()->click();
    ASSERT_TRUE(bar->toolsMenu()->isOpen());
    // Hovering the Theme entry opens its submenu once the queued events have run.
    QTest::mouseMove(bar->toolsMenu()->entry(QStringLiteral("Theme")));
    QApplication::processEvents();
    ASSERT_TRUE(bar->themeMenu()->isOpen());
    QTest::mouseClick(bar->themeMenu()->entry(QStringLiteral("Dark")), Qt::LeftButton);
    // A choice in the submenu changes the app's theme preference right away, and the check marks
    // follow it.
    EXPECT_EQ(app.themePreference(), AppThemePreference::dark);
    EXPECT_TRUE(bar->themeMenu()->entry(QStringLiteral("Dark"))->isChecked());
    EXPECT_FALSE(bar->themeMenu()->entry(QStringLiteral("Light"))->isChecked());

    // Home goes back; with a template the designer built next offers Preview.
    QTest::mouseClick(bar->homeButton(), Qt::LeftButton);
    EXPECT_EQ(shell->mode(), AppMode::home);
    // A template is created while in home mode, so the designer built on the next switch to design
    // mode offers Preview.
    shell->controller().createNewTemplate(QStringLiteral("Plan"));
    shell->setMode(AppMode::design);
    designer = dynamic_cast<FormloomHomeScreen*>(shell->modeView());
    ASSERT_NE(designer, nullptr);
    // The new designer takes up the dark theme chosen in the earlier designer.
    EXPECT_EQ(designer->themePreference(), AppThemePreference::dark);
    QTest::mouseClick(designer->menuBar()->previewButton(), Qt::LeftButton);
    EXPECT_EQ(shell->mode(), AppMode::preview);

    // The preview works on the same controller and leads back to the designer.
    auto* preview = dynamic_cast<LiveConditionalPreviewScreen*>(shell->modeView());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The preview's back button is found by its object name.
    auto* back = preview->findChild<QAbstractButton*>(QStringLiteral("backToDesignButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("Back to Design"));
    back->click();
    EXPECT_EQ(shell->mode(), AppMode::design);
    EXPECT_NE(dynamic_cast<FormloomHomeScreen*>(shell->modeView()), nullptr);
}

TEST(DesignerInShell, DropDownsOfAFormBuiltBeforeTheDesignerIsShownFollowTheTheme)
{
    const auto root = shownApp(QStringLiteral("dark"), QSize(1440, 900));
    LumecartaOneFormloomApp& app = *root;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    auto* shell = dynamic_cast<AppShellScreen*>(app.home());
    // A template with a point type is created and a field is added and selected before the
    // designer that is checked below exists.
    shell->controller().createNewTemplate(QStringLiteral("Plan"), {TemplateGeometryType::point});
    shell->setMode(AppMode::design);
    shell->controller().addFeature(TemplateGeometryType::point, QStringLiteral("Tree"));
    shell->controller().addField(); // selects the new field
    // Going home and back builds the designer again while the new field is selected, so its
    // property drop-downs are made during that build.
    shell->setMode(AppMode::home);
    // The designer is built anew while the field is selected.
    shell->setMode(AppMode::design);
    auto* designer = dynamic_cast<FormloomHomeScreen*>(shell->modeView());
    ASSERT_NE(designer, nullptr);

    // Every drop-down in the properties pane must use the app palette's text colour; the ASSERT
    // inside the lambda leaves only the lambda.
    auto expectThemedText = [&](const char* when) {
        const QColor text = app.palette().color(QPalette::Text);
        const auto dropDowns = designer->propertiesPane()->findChildren<ValueDropDown*>();
        ASSERT_FALSE(dropDowns.isEmpty()) << when;
        for (ValueDropDown* dropDown : dropDowns)
            EXPECT_EQ(dropDown->palette().color(QPalette::Text), text)
                << when << " " << dropDown->shownText().toStdString();
    };
    expectThemedText("dark at start");
    designer->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/designer_field_dropdowns_dark.png"));
    app.setTheme(AppThemePreference::light);
    // Waits up to 2000 ms until the shown theme's page background matches the chosen theme, which
    // marks the switch as finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shownTheme().pageBackground == app.theme().pageBackground; }, 2000));
    // Handles the events still queued after the switch so the drop-downs have their new palettes
    // before they are checked.
    QApplication::processEvents();
    expectThemedText("after switching to light");
    designer->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/designer_field_dropdowns_light.png"));
}
