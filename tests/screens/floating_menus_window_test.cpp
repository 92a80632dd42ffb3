// The floating menus of the designer and of the home view, driven through their windows: a
// click on an entry chooses it, Escape closes the topmost menu, and presses on a menu stay
// with it.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/formloom_controller.h"
#include "core/date_time.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "screens/designer/top_menu_bar.h"
#include "screens/formloom_home_screen.h"
#include "services/template_library_service.h"
#include "support/floating_menu_checks.h"
#include "support/manual_timer.h"
#include "widgets/app_button.h"
#include "widgets/desktop_services.h"
#include "widgets/menu_button.h"

#include <QCursor>
#include <QLayout>
#include <QPointer>

using namespace formloom;

namespace {

// Walks every MenuPanel below the window and returns the first one that is open, has no parent
// menu and whose first entry's text equals `firstEntry`, or null when none matches. Tests use it
// for menus they reach only by clicking a button, such as Help and the recent-row menu.
MenuPanel* openMenuIn(const QWidget* window, const QString& firstEntry)
{
    // The parentMenu check keeps an open submenu from being returned in place of its top-level
    // menu. The isEmpty check must come first so that first() is never called on an empty entry
    // list.
    for (MenuPanel* menu : window->findChildren<MenuPanel*>())
        if (menu->isOpen() && menu->parentMenu() == nullptr && !menu->entries().isEmpty() &&
            menu->entries().first()->text() == firstEntry)
            return menu;
    return nullptr;
}

} // namespace

TEST(FloatingMenusWindow, TheDesignersMenusChooseOnAClickCloseOnEscapeAndKeepTheirPresses)
{
    // The store pins the theme preference to light, so the window starts from a known preference.
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"), QStringLiteral("light"));
    LumecartaOneFormloomApp root(false, std::nullopt, store, nullptr);
    // Hiding the home view leaves the designer screen, added to the root's layout below, as the
    // visible content of the window.
    root.home()->hide();
    FormloomController controller;
    ScriptedDesktopServices desktop;
    test::ManualTimers timers;
    QList<AppThemePreference> themes;
    // The Tools case passes only when this reaches exactly 1, so a click that fired the callback
    // twice would fail it.
    int mapViewerCalls = 0;
    // The arguments, in order, are the controller, the starting theme, a callback that records
    // each chosen theme, an empty home callback, an empty Preview command, the Map Viewer
    // callback, the desktop services, and the root as parent.
    FormloomHomeScreen screen(
        controller, AppThemePreference::light, [&](AppThemePreference chosen) { themes.append(chosen); }, [] {},
        std::function<void()>(), [&] { ++mapViewerCalls; }, desktop, &root);
    // With manual timers, a delayed menu close happens only when the test fires it. No case here
    // fires one, so a pending close cannot shut a menu in the middle of a check.
    screen.setTimerFactory(timers.factory());
    root.layout()->addWidget(&screen);
    // The screen must be in a real window so that the menus receive window-level pointer and key
    // input.
    test::showAsWindow(&root, QSize(1280, 800));
    // A menu that hides makes Qt tell the widget under the system's pointer that the pointer
    // came onto it; that pointer rests on the window's title, away from the menus.
    QCursor::setPos(root.mapToGlobal(QPoint(10, 10)));
    TopMenuBar* bar = screen.menuBar();

    // The Tools menu opens when the pointer comes onto its button (from the bar beside it).
    auto openTools = [&] {
        // Moving the pointer first over Help and then over Tools makes it enter the Tools button
        // from its neighbour. Tools opens on that hover, not on a click.
        test::moveOver(bar->helpButton());
        test::moveOver(bar->toolsButton());
        return bar->toolsMenu();
    };
    auto openTheme = [&] {
        // Opening Theme needs Tools open first. The check then runs on a second-level menu, whose
        // presses must stay with the submenu.
        MenuPanel* tools = openTools();
        test::moveOver(tools->entry(QStringLiteral("Theme")));
        return bar->themeMenu();
    };
    // Each case has a name, an opener that returns the menu to check, the entry to click, and a
    // predicate that tells whether the choice took effect. For Theme the last recorded preference
    // must be dark, and for Help exactly one URL must have been opened.
    const test::FloatingMenuCase cases[] = {
        {"Tools", openTools, QStringLiteral("Map Viewer"), [&] { return mapViewerCalls == 1; }},
        {"Theme", openTheme, QStringLiteral("Dark"),
         [&] { return !themes.isEmpty() && themes.last() == AppThemePreference::dark; }},
        {"Help",
         [&] {
             // Help opens on a click rather than on hover. Its menu is found by its first entry
             // because the test holds no direct reference to it.
             test::clickOn(bar->helpButton());
             return openMenuIn(&root, QStringLiteral("User Guide"));
         },
         QStringLiteral("User Guide"), [&] { return desktop.openedUrls.size() == 1; }},
    };
    for (const test::FloatingMenuCase& c : cases) {
        test::checkFloatingMenu(c, &root);
        // Escape closes only the topmost menu. Two presses therefore clear a submenu and its
        // parent, such as Theme over Tools, before the next case opens its own menu.
        test::keyClick(&root, Qt::Key_Escape);
        test::keyClick(&root, Qt::Key_Escape);
    }
}

TEST(FloatingMenusWindow, TheRecentTemplateRowMenuChoosesOnAClickClosesOnEscapeAndKeepsItsPresses)
{
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"), QStringLiteral("light"));
    // Two recent entries are stored as JSON text under the library's key. Removing one then shows
    // as the count falling from 2 to 1.
    store->setStringList(TemplateLibraryService::settingsKey(),
                         {RecentTemplateEntry{QStringLiteral("/home/ana/Tree Survey.kvf"), QStringLiteral("Tree Survey"),
                                              *DateTime::parse(QStringLiteral("2026-01-01T00:05:00.000"))}
                              .toJsonText(),
                          RecentTemplateEntry{QStringLiteral("/home/ana/Roads.kvf"), QStringLiteral("Roads"),
                                              *DateTime::parse(QStringLiteral("2025-12-31T12:30:00.000"))}
                              .toJsonText()});
    // The app gets its own scripted desktop services, so the row menu's commands act on that
    // object.
    LumecartaOneFormloomApp root(false, std::nullopt, store, nullptr, nullptr,
                                 std::make_shared<ScriptedDesktopServices>());
    test::showAsWindow(&root, QSize(1440, 900));
    // The cast fails when home is some other screen type. The ASSERT then stops the test before
    // the null pointer is used.
    auto* shell = dynamic_cast<AppShellScreen*>(root.home());
    ASSERT_NE(shell, nullptr);
    // The recent list is still loading when the window first shows. Waiting up to 2000 ms for
    // loading to end with both entries ensures that a row and its menu button exist.
    ASSERT_TRUE(test::waitFor([&] { return !shell->isLoadingRecent() && shell->recentEntries().size() == 2; }, 2000));

    test::checkFloatingMenu({"recent row",
                             [&] {
                                 // findChild returns the first button found with the object name
                                 // "recentMenu". The row menu is then recognised by its first
                                 // entry, Open.
                                 test::clickOn(shell->findChild<QAbstractButton*>(QStringLiteral("recentMenu")));
                                 return openMenuIn(&root, QStringLiteral("Open"));
                             },
                             QStringLiteral("Remove from recent"),
                             [&] { return !shell->isLoadingRecent() && shell->recentEntries().size() == 1; }},
                            &root);
}

TEST(FloatingMenusWindow, TheSettingsDialogsThemeChoiceTakesAClickAndEscapeClosesTheDialog)
{
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"), QStringLiteral("light"));
    LumecartaOneFormloomApp root(false, std::nullopt, store, nullptr, nullptr,
                                 std::make_shared<ScriptedDesktopServices>());
    test::showAsWindow(&root, QSize(1440, 900));
    // clickText returns false when no visible "Settings" text was found to click, and the ASSERT
    // then ends the test.
    ASSERT_TRUE(test::clickText(&root, QStringLiteral("Settings")));
    // A QPointer becomes null if the button is deleted. The final wait then passes whether closing
    // the dialog deletes the button or only hides it.
    QPointer<QAbstractButton> dark = root.findChild<QAbstractButton*>(QStringLiteral("theme_dark"));
    ASSERT_NE(dark, nullptr);
    // The theme button may become visible only after the dialog has shown, so the test polls for
    // up to 2000 ms before clicking.
    ASSERT_TRUE(test::waitFor([&] { return dark->isVisible(); }, 2000));
    test::clickOn(dark);
    // The click applies the preference to the root at once, with no confirming step.
    EXPECT_EQ(root.themePreference(), AppThemePreference::dark);
    test::keyClick(&root, Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return !dark || !dark->isVisible(); }, 2000));
}
