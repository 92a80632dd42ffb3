/*
 * Tests the main window's home shell: the recent-template list read from a settings store, its
 * rows and row menu, the sidebar, the cards and web links, the design and preview modes, the theme
 * preference, and the layout at small and large window sizes. MainWindow builds the full app root
 * over an in-memory store with a chosen theme. ShellFixture builds a RecordingShell on its own,
 * whose commands only append a word to calls, so clicks can be checked without anything being
 * opened. Both find widgets by object name, so the tests rely on the names the shell gives its
 * widgets. The recent list loads after construction, so tests wait until isLoadingRecent is false
 * before looking at rows, and grabs are saved to the FORMLOOM_TEST_OUTPUT folder.
 */
#include "app/lumecarta_one_formloom_app.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "support/placeholder_screen.h"
#include "widgets/desktop_services.h"
#include "widgets/elided_label.h"
#include "widgets/menu_panel.h"
#include "widgets/progress_spinner.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace formloom;
using formloom::platform::InMemorySettingsStore;
using formloom::platform::SettingsStore;

namespace {

class NoDesktop final : public platform::DesktopColorScheme {
public:
    // The desktop always reports that it does not prefer dark and never calls back about a change,
    // so grabs do not depend on the machine's own setting.
    std::optional<bool> prefersDark() const override { return false; }
    void setChangeListener(std::function<void()>) override {}
};

QString entryText(const QString& path, const QString& title, const QString& openedAt)
{
    // The parsed time is dereferenced without a check, so every openedAt passed here must parse.
    return RecentTemplateEntry{path, title, *DateTime::parse(openedAt)}.toJsonText();
}

std::shared_ptr<InMemorySettingsStore> storeWithEntries(int count)
{
    auto store = std::make_shared<InMemorySettingsStore>();
    // The four entries are a Unix file path, a Windows file path, a folder path ending in a
    // separator and a very long path, listed from newest to oldest. The count keeps the first
    // ones: count 2 keeps the first two entries.
    const QStringList all = {
        entryText(QStringLiteral("/home/ana/surveys/Tree Survey 2024.kvf"), QStringLiteral("Tree Survey"),
                  QStringLiteral("2026-01-01T00:05:00.000")),
        entryText(QStringLiteral("C:\\Users\\ana\\Documents\\Road Inventory.kvf"), QStringLiteral("Road Inventory"),
                  QStringLiteral("2025-12-31T12:30:00.000")),
        entryText(QStringLiteral("/srv/projects/water/"), QStringLiteral("Water Points"),
                  QStringLiteral("2025-12-30T13:00:00.000")),
        entryText(QStringLiteral("/home/ana/a very long folder name that goes on and on/and on again/Wetlands.kvf"),
                  QStringLiteral("Wetlands"), QStringLiteral("2025-11-02T09:07:00.000")),
    };
    // With a count of 0, mid stores an empty list, which is the empty-library case.
    store->setStringList(TemplateLibraryService::settingsKey(), all.mid(0, count));
    return store;
}

// The main window's root with its shell, sized like the main window.
struct MainWindow {
    MainWindow(std::shared_ptr<InMemorySettingsStore> store, const QString& theme, QSize size = QSize(1440, 900))
        : store(std::move(store)), desktop(std::make_shared<ScriptedDesktopServices>())
    {
        // The theme is written before the app is built, so the app reads it when it starts.
        this->store->setString(QStringLiteral("app_theme_preference"), theme);
        // The root gets this fixture's store and scripted desktop services, with NoDesktop as its
        // colour scheme.
        app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, this->store, std::make_shared<NoDesktop>(),
                                                        nullptr, desktop);
        app->resize(size);
        app->show();
        // shell is null if the root's home is not an AppShellScreen, and the tests assert on that.
        shell = dynamic_cast<AppShellScreen*>(app->home());
    }

    // Waits (bounded) until the recent list has loaded.
    bool loaded() const
    {
        // Gives false if loading has not ended within 2000 ms.
        return QTest::qWaitFor([this] { return !shell->isLoadingRecent(); }, 2000);
    }

    std::shared_ptr<InMemorySettingsStore> store;
    std::shared_ptr<ScriptedDesktopServices> desktop;
    std::unique_ptr<LumecartaOneFormloomApp> app;
    AppShellScreen* shell = nullptr;
};

QImage grabTo(QWidget& widget, const QString& name)
{
    // mkpath creates the output folder when it is missing. The result of save is not checked, so a
    // failed write does not fail a test.
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    const QImage image = widget.grab().toImage();
    image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name);
    return image;
}

int colorDistance(const QColor& a, const QColor& b)
{
    // The sum of the absolute differences of red, green and blue, with alpha ignored. For example,
    // (10,20,30) against (12,18,30) gives 2+2+0 = 4.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST(AppShellScreen, HomeScreenGrabsInBothThemes)
{
    // Four runs: each theme, once with four recent entries and once with none.
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const int entries : {4, 0}) {
            MainWindow window(storeWithEntries(entries), theme);
            ASSERT_NE(window.shell, nullptr);
            ASSERT_TRUE(window.loaded());
            // The 30 ms wait lets pending paints finish before the grab.
            QTest::qWait(30);
            const QImage image =
                grabTo(*window.app, QStringLiteral("home_%1_%2.png")
                                        .arg(theme, entries ? QStringLiteral("recent") : QStringLiteral("empty")));
            const AppTheme& t = window.app->theme();
            // The sidebar on the surface colour; the far corner of the content area fades
            // into the page background.
            EXPECT_LT(colorDistance(image.pixelColor(100, 850), t.scheme.surface), 4) << theme.toStdString();
            // The tolerance is 24 here, not 4, because the fade leaves the corner only close to
            // the page background.
            EXPECT_LT(colorDistance(image.pixelColor(195, 895), t.pageBackground), 24) << theme.toStdString();
        }
    }
    // The smallest and the largest layouts of the table.
    for (const QSize size : {QSize(1000, 600), QSize(2000, 1200)}) {
        MainWindow window(storeWithEntries(4), QStringLiteral("light"), size);
        ASSERT_TRUE(window.loaded());
        grabTo(*window.app, QStringLiteral("home_light_%1x%2.png").arg(size.width()).arg(size.height()));
        QWidget* sidebar = window.shell->findChild<QWidget*>(QStringLiteral("sidebar"));
        // The sidebar is 194 pixels wide at 1000x600 and 232 at 2000x1200.
        EXPECT_EQ(sidebar->width(), size.width() == 1000 ? 194 : 232);
    }
}

namespace {

// A shell that records the commands its views call.
class RecordingShell : public AppShellScreen {
public:
    using AppShellScreen::AppShellScreen;
    // Each override records a word in calls in place of the shell's real command, so clicks are
    // checked without dialogs or new windows.
    void createTemplate() override { calls << QStringLiteral("new"); }
    void openTemplate(const std::optional<QString>& path) override
    {
        // A plain "open" means the command came with no path. A row passes its own path, which is
        // appended.
        calls << (path ? QStringLiteral("open ") + *path : QStringLiteral("open"));
    }
    void convertShapefileToKvx() override { calls << QStringLiteral("convert"); }
    void openDataViewerWindow() override { calls << QStringLiteral("viewer"); }
    void openSettings() override { calls << QStringLiteral("settings"); }
    QStringList calls;
};

// A store whose reads fail.
class UnreadableStore final : public SettingsStore {
public:
    // Both reads throw, so loading must handle the exception and still end in the empty library.
    std::optional<QString> string(const QString&) const override { throw std::runtime_error("unreadable"); }
    std::optional<QStringList> stringList(const QString&) const override { throw std::runtime_error("unreadable"); }
    void setString(const QString&, const QString&) override {}
    void setStringList(const QString&, const QStringList&) override {}
    void remove(const QString&) override {}
};

struct ShellFixture {
    // The members are built in declaration order, so desktop exists when it is handed to the
    // shell, and themeRequests exists before the shell can call the theme lambda.
    explicit ShellFixture(std::shared_ptr<SettingsStore> store)
        : desktop(std::make_shared<ScriptedDesktopServices>()),
          shell(
              std::move(store), AppThemePreference::system, [this](AppThemePreference p) { themeRequests.append(p); },
              desktop)
    {
        shell.resize(1440, 900);
        shell.show();
    }
    bool loaded()
    {
        return QTest::qWaitFor([this] { return !shell.isLoadingRecent(); }, 2000);
    }
    QWidget* named(const QString& name) { return shell.findChild<QWidget*>(name); }
    void click(const QString& name)
    {
        QWidget* target = named(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        // The click lands at the widget's centre, so the widget must be shown and laid out.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    QList<QWidget*> rows() const
    {
        QList<QWidget*> visible;
        // Rows share the object name recentRow, and only rows that are not hidden count.
        for (QWidget* row : shell.findChildren<QWidget*>(QStringLiteral("recentRow")))
            if (!row->isHidden())
                visible.append(row);
        return visible;
    }
    QString bodyShown()
    {
        // This relies on the spinner sitting two levels below the list's body stack. If the body
        // is not a QStackedWidget, the result is an empty string.
        auto* body = named(QStringLiteral("recentSpinner"))->parentWidget()->parentWidget();
        auto* stack = qobject_cast<QStackedWidget*>(body);
        if (stack == nullptr)
            return {};
        QWidget* current = stack->currentWidget();
        // The current page is told by its content: a page holding the spinner, a page that is or
        // holds emptyLibrary, and otherwise the rows.
        if (current->findChild<QWidget*>(QStringLiteral("recentSpinner")))
            return QStringLiteral("spinner");
        if (current->objectName() == QLatin1String("emptyLibrary") ||
            current->findChild<QWidget*>(QStringLiteral("emptyLibrary")))
            return QStringLiteral("empty");
        return QStringLiteral("rows");
    }
    // The static_cast relies on recentCount being an ElidedLabel.
    QString count() { return static_cast<ElidedLabel*>(named(QStringLiteral("recentCount")))->text(); }

    std::shared_ptr<ScriptedDesktopServices> desktop;
    QList<AppThemePreference> themeRequests;
    RecordingShell shell;
};

} // namespace

TEST(AppShellScreen, SpinnerUntilLoadedThenRowsNewestFirst)
{
    ShellFixture f(storeWithEntries(4));
    // Right after construction the list is still loading, so the spinner page is shown.
    EXPECT_TRUE(f.shell.isLoadingRecent());
    EXPECT_EQ(f.bodyShown(), QStringLiteral("spinner"));
    ASSERT_TRUE(f.loaded());
    EXPECT_EQ(f.bodyShown(), QStringLiteral("rows"));
    EXPECT_EQ(f.count(), QStringLiteral("4"));
    const QList<QWidget*> rows = f.rows();
    ASSERT_EQ(rows.size(), 4);
    // Rows come newest first and are named by the last part of the path. The folder path ending in
    // a separator is named by its title instead.
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Tree Survey 2024.kvf"));
    EXPECT_EQ(rows[2]->accessibleName(), QStringLiteral("Water Points")) << "a path ending with a separator";
    EXPECT_LT(rows[0]->y(), rows[1]->y());
}

TEST(AppShellScreen, EmptyListAndUnreadableListShowTheEmptyLibrary)
{
    ShellFixture empty(std::make_shared<InMemorySettingsStore>());
    ASSERT_TRUE(empty.loaded());
    EXPECT_EQ(empty.bodyShown(), QStringLiteral("empty"));
    EXPECT_EQ(empty.count(), QStringLiteral("0"));
    auto* title = static_cast<ElidedLabel*>(empty.named(QStringLiteral("emptyTitle")));
    EXPECT_EQ(title->text(), QStringLiteral("No templates found"));
    EXPECT_TRUE(title->isVisible());

    ShellFixture unreadable(std::make_shared<UnreadableStore>());
    ASSERT_TRUE(unreadable.loaded());
    EXPECT_EQ(unreadable.bodyShown(), QStringLiteral("empty"));
    // An unreadable store leaves no entries, and no error reaches the test.
    EXPECT_TRUE(unreadable.shell.recentEntries().empty());
}

TEST(AppShellScreen, RemoveFromRecentForgetsTheEntryAndReloads)
{
    auto store = storeWithEntries(2);
    ShellFixture f(store);
    ASSERT_TRUE(f.loaded());
    ASSERT_EQ(f.rows().size(), 2);
    QWidget* row = f.rows().at(0);
    // Each row has its own menu button, and this is the first row's.
    auto* menuButton = row->findChild<QAbstractButton*>(QStringLiteral("recentMenu"));
    ASSERT_NE(menuButton, nullptr);
    auto openMenu = [&] {
        // The click builds the menu panel, which is then found by name under the shell.
        menuButton->click();
        return f.shell.findChild<MenuPanel*>(QStringLiteral("recentRowMenu"));
    };
    MenuPanel* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->entries().size(), 2);
    EXPECT_EQ(menu->entries()[0]->text(), QStringLiteral("Open"));
    EXPECT_EQ(menu->entries()[1]->text(), QStringLiteral("Remove from recent"));
    QTest::mouseClick(menu->entries()[0], Qt::LeftButton);
    EXPECT_EQ(f.shell.calls, QStringList{QStringLiteral("open /home/ana/surveys/Tree Survey 2024.kvf")});
    EXPECT_FALSE(menu->isOpen());

    // Without this, findChild could return the closed panel instead of the one the next click
    // opens.
    QApplication::processEvents(); // the closed menu goes
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->entry(QStringLiteral("Remove from recent")), Qt::LeftButton);
    // Removing an entry writes the store and reloads the list, so the rows are polled until one is
    // left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.rows().size() == 1; }, 2000));
    EXPECT_EQ(f.rows().at(0)->accessibleName(), QStringLiteral("Road Inventory.kvf"));
    EXPECT_EQ(f.count(), QStringLiteral("1"));
    EXPECT_EQ(store->stringList(TemplateLibraryService::settingsKey())->size(), 1);

    // Tapping a row opens its template.
    f.shell.calls.clear();
    // Clicking a point inside the row itself, not its menu button, opens the row's template with
    // its full path.
    QTest::mouseClick(f.rows().at(0), Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(f.shell.calls, QStringList{QStringLiteral("open C:\\Users\\ana\\Documents\\Road Inventory.kvf")});
}

TEST(AppShellScreen, AtTheSmallestWindowTextsAreCutWithAnEllipsisAndPanelsScroll)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        MainWindow window(storeWithEntries(4), theme, QSize(960, 600));
        ASSERT_TRUE(window.loaded());
        QApplication::processEvents();
        grabTo(*window.app, QStringLiteral("home_%1_960x600.png").arg(theme));
        // Every text of the view is either whole or cut with an ellipsis.
        QList<const ElidedLabel*> headings;
        // Every visible ElidedLabel in the shell is checked line by line. Each shown line must
        // equal the text's line or end with an ellipsis.
        for (const QWidget* widget : window.shell->findChildren<QWidget*>()) {
            // The label has no meta-object of its own, so only a dynamic cast tells it.
            const auto* label = dynamic_cast<const ElidedLabel*>(widget);
            if (label == nullptr || !label->isVisible())
                continue;
            if (label->objectName() == QLatin1String("columnHeading"))
                headings << label;
            const QStringList whole = label->text().split(QLatin1Char('\n'));
            const QStringList shown = label->shownText().split(QLatin1Char('\n'));
            // Eliding must keep the number of lines, or the pairing below would be off.
            ASSERT_EQ(whole.size(), shown.size());
            for (int i = 0; i < whole.size(); ++i)
                EXPECT_TRUE(shown[i] == whole[i] || shown[i].endsWith(QStringLiteral("\u2026")))
                    << label->objectName().toStdString() << ": " << shown[i].toStdString();
        }
        // The headings of the recent list too.
        ASSERT_EQ(headings.size(), 3);
        // Exactly three visible labels are column headings, and the shown text of each must fit
        // inside the label's width.
        for (const ElidedLabel* heading : headings)
            EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->shownText()), heading->width())
                << heading->text().toStdString();
        // The info panel scrolls down to its last block.
        auto* info = window.shell->findChild<QWidget*>(QStringLiteral("infoContent"));
        ASSERT_NE(info, nullptr);
        // The info content sits inside the scroll area's viewport, two parents up, which is why
        // the cast goes through both parents.
        auto* scroll = qobject_cast<QScrollArea*>(info->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr);
        // After scrolling to the maximum, infoMark must lie wholly inside the viewport, which
        // shows the last block can be reached.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QApplication::processEvents();
        auto* mark = info->findChild<QWidget*>(QStringLiteral("infoMark"));
        const QRect markInView(mark->mapTo(scroll->viewport(), QPoint(0, 0)), mark->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(markInView)) << theme.toStdString();
        grabTo(*window.app, QStringLiteral("home_%1_960x600_scrolled.png").arg(theme));
    }
}

TEST(AppShellScreen, TheRecentRowsMenuIsTheWindowsThemedMenu)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        MainWindow window(storeWithEntries(2), theme);
        ASSERT_TRUE(window.loaded());
        auto* menuButton = window.shell->findChild<QAbstractButton*>(QStringLiteral("recentMenu"));
        ASSERT_NE(menuButton, nullptr);
        menuButton->click();
        // The menu is searched for under the whole app root.
        auto* menu = window.app->findChild<MenuPanel*>(QStringLiteral("recentRowMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isOpen());
        QApplication::processEvents();
        // Under its button, inside the window.
        const QPoint below = menuButton->mapTo(window.app.get(), QPoint(0, menuButton->height()));
        // The menu's top must be within 12 pixels of the button's bottom edge, mapped into the
        // root's coordinates.
        EXPECT_NEAR(menu->geometry().top(), below.y(), 12);
        const QImage image = grabTo(*menu, QStringLiteral("recent_menu_%1.png").arg(theme));
        const QImage whole = grabTo(*window.app, QStringLiteral("recent_menu_window_%1.png").arg(theme));
        (void)whole;
        const AppTheme& t = window.app->theme();
        // At x 10 and mid-height, the menu's fill must match the theme's surfaceContainer colour
        // within 4.
        EXPECT_LT(colorDistance(image.pixelColor(10, image.height() / 2), t.scheme.surfaceContainer), 4)
            << theme.toStdString();
        menu->close();
    }
}

TEST(AppShellScreen, SidebarCardsAndEmptyLibraryCallTheirCommands)
{
    ShellFixture f(std::make_shared<InMemorySettingsStore>());
    ASSERT_TRUE(f.loaded());
    // Each widget name is paired with the command its click must record. The null command for Home
    // means nothing is recorded.
    const struct {
        const char* widget;
        const char* command;
    } cases[] = {
        {"nav:Home", nullptr},        {"nav:New Template", "new"},       {"nav:Open Template", "open"},
        {"nav:Map Viewer", "viewer"}, {"nav:SHP \u2192 KVX", "convert"}, {"nav:Settings", "settings"},
        {"card:New Template", "new"}, {"card:Open Template", "open"},    {"card:Map Viewer", "viewer"},
    };
    for (const auto& c : cases) {
        f.shell.calls.clear();
        f.click(QString::fromUtf8(c.widget));
        EXPECT_EQ(f.shell.calls, c.command ? QStringList{QString::fromUtf8(c.command)} : QStringList()) << c.widget;
    }
    f.shell.calls.clear();
    // Each button in the empty library is clicked in turn, and together they must record exactly
    // new and then open.
    for (auto* button : f.named(QStringLiteral("emptyLibrary"))->findChildren<QAbstractButton*>())
        button->click();
    EXPECT_EQ(f.shell.calls, (QStringList{QStringLiteral("new"), QStringLiteral("open")}));
    // Since the recording shell only records, none of the clicks changed the mode.
    EXPECT_EQ(f.shell.mode(), AppMode::home);
}

TEST(AppShellScreen, WebLinksOpenTheMakersPagesAndReportAFailure)
{
    ShellFixture f(std::make_shared<InMemorySettingsStore>());
    ASSERT_TRUE(f.loaded());
    f.click(QStringLiteral("link:User Guide"));
    // The scripted desktop services record each URL they are asked to open.
    ASSERT_EQ(f.desktop->openedUrls.size(), 1);
    EXPECT_EQ(f.desktop->openedUrls[0].toString(), QStringLiteral("https://www.lumecarta.one/formloom-guide"));
    EXPECT_FALSE(f.shell.snackBar().isShowingMessage());

    // Making the open fail must show the failure text in the snack bar.
    f.desktop->openUrlResult = false;
    f.click(QStringLiteral("link:Support"));
    ASSERT_EQ(f.desktop->openedUrls.size(), 2);
    EXPECT_EQ(f.desktop->openedUrls[1].toString(), QStringLiteral("https://www.lumecarta.one/support"));
    EXPECT_EQ(f.shell.snackBar().currentMessage(), QStringLiteral("Unable to open this page."));
}

TEST(AppShellScreen, ModesReplaceEachOtherAndHandOverTheControllerAndCallbacks)
{
    ShellFixture f(std::make_shared<InMemorySettingsStore>());
    std::optional<DesignerViewInputs> designer;
    std::optional<PreviewViewInputs> preview;
    int designersBuilt = 0;
    // The factories swap the real designer and preview for placeholders whose mode label tells
    // which one is shown, and keep the inputs the shell passed.
    f.shell.setDesignerFactory([&](const DesignerViewInputs& inputs, QWidget* parent) {
        designer.emplace(inputs);
        ++designersBuilt;
        return new PlaceholderScreen(QStringLiteral("Designer"), QString(), parent);
    });
    f.shell.setPreviewFactory([&](const PreviewViewInputs& inputs, QWidget* parent) {
        preview.emplace(inputs);
        return new PlaceholderScreen(QStringLiteral("Live Preview"), QString(), parent);
    });
    auto modeLabel = [&]() -> QString {
        if (!f.shell.modeView())
            return QString();
        return f.shell.modeView()->findChild<QLabel*>(QStringLiteral("mode"))->text();
    };

    // Without a template the designer gets no way to the preview.
    f.shell.setMode(AppMode::design);
    EXPECT_EQ(modeLabel(), QStringLiteral("Designer"));
    EXPECT_FALSE(f.shell.homeView()->isVisible());
    ASSERT_TRUE(designer.has_value());
    // The designer gets the shell's own controller, checked by address.
    EXPECT_EQ(&designer->controller, &f.shell.controller());
    // With no template loaded, onPreview is empty.
    EXPECT_FALSE(designer->onPreview);
    EXPECT_EQ(designer->themePreference(), AppThemePreference::system);
    designer->onThemeChanged(AppThemePreference::dark);
    EXPECT_EQ(f.themeRequests, QList<AppThemePreference>{AppThemePreference::dark});
    // onOpenMapViewer goes through the shell's openDataViewerWindow, which is recorded as viewer.
    designer->onOpenMapViewer();
    EXPECT_EQ(f.shell.calls, QStringList{QStringLiteral("viewer")});
    designer->onHome();
    EXPECT_EQ(f.shell.mode(), AppMode::home);
    // Going home removes the mode view and shows the home view again.
    EXPECT_EQ(f.shell.modeView(), nullptr);
    EXPECT_TRUE(f.shell.homeView()->isVisible());

    // With a template it does; the preview leads back to the designer, built anew.
    f.shell.controller().createNewTemplate(QStringLiteral("Trees"));
    f.shell.setMode(AppMode::design);
    // With a template, onPreview is set.
    ASSERT_TRUE(designer->onPreview);
    designer->onPreview();
    EXPECT_EQ(f.shell.mode(), AppMode::preview);
    EXPECT_EQ(modeLabel(), QStringLiteral("Live Preview"));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(&preview->controller, &f.shell.controller());
    preview->onBackToDesign();
    EXPECT_EQ(f.shell.mode(), AppMode::design);
    // Three designers were built: the first design mode, the second, and the one rebuilt on the
    // way back from the preview.
    EXPECT_EQ(designersBuilt, 3);
    preview->onHome();
    EXPECT_EQ(f.shell.mode(), AppMode::home);
    // Going home keeps the template.
    ASSERT_NE(f.shell.controller().templateModel(), nullptr);
    EXPECT_EQ(f.shell.controller().templateModel()->title, QStringLiteral("Trees"));
}

TEST(AppShellScreen, TheRootHandsItsPreferenceToTheShell)
{
    MainWindow window(std::make_shared<InMemorySettingsStore>(), QStringLiteral("light"));
    ASSERT_NE(window.shell, nullptr);
    EXPECT_EQ(window.shell->themePreference(), AppThemePreference::light);
    // changeTheme goes through the root, which saves the preference under app_theme_preference and
    // passes it back to the shell.
    window.shell->changeTheme(AppThemePreference::dark);
    EXPECT_EQ(window.app->themePreference(), AppThemePreference::dark);
    EXPECT_EQ(window.shell->themePreference(), AppThemePreference::dark);
    EXPECT_EQ(window.store->string(QStringLiteral("app_theme_preference")), QStringLiteral("dark"));
}

TEST(AppShellScreen, HoveredCardGlows)
{
    MainWindow window(storeWithEntries(2), QStringLiteral("light"));
    ASSERT_TRUE(window.loaded());
    QWidget* card = window.shell->findChild<QWidget*>(QStringLiteral("card:Open Template"));
    ASSERT_NE(card, nullptr);
    const QImage before = window.app->grab().toImage();
    QTest::mouseMove(card, card->rect().center());
    // The 120 ms wait gives the hover effect time to appear before the second grab.
    QTest::qWait(120);
    const QImage after = grabTo(*window.app, QStringLiteral("home_light_card_hover.png"));
    // Just below the card's body the glow tints the background.
    const QPoint belowCard = card->mapTo(window.app.get(), QPoint(card->width() / 2, card->height() + 3));
    // The pixel three below the card's bottom edge must change colour between the grabs.
    EXPECT_NE(before.pixelColor(belowCard), after.pixelColor(belowCard));
}
