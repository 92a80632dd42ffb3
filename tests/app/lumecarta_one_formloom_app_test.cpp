/*
 * Tests the app window. It covers the title and home screen for each mode and reads the theme
 * preference once at start, falling back to system on bad or unreadable values. It checks that
 * setTheme switches before it stores and that a system preference follows the desktop. It also
 * checks that each window animates its own palette without touching the application palette, and
 * saves screenshots of both homes in both themes. FakeStore wraps an in-memory store to fail reads
 * and watch writes, and FakeDesktop drives the desktop's colour scheme.
 */
#include "app/lumecarta_one_formloom_app.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "screens/data_viewer/data_viewer_screen.h"
#include "support/fake_desktop.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using formloom::AppTheme;
using formloom::AppThemePreference;
using formloom::Brightness;
using formloom::LumecartaOneFormloomApp;
using formloom::platform::InMemorySettingsStore;
using formloom::platform::SettingsStore;
using formloom::platform::SettingsWriteError;
using formloom::test::FakeDesktop;

namespace {

// The settings key under which the preference is read and written.
const QString kKey = QStringLiteral("app_theme_preference");

// A store whose reads and writes can fail, and that lets a test look on at each write.
class FakeStore final : public SettingsStore {
public:
    std::optional<QString> string(const QString& key) const override
    {
        // The throw stands for an unreadable store. The app must start on system even when "dark"
        // is stored.
        if (failReads)
            throw std::runtime_error("unreadable");
        return inner.string(key);
    }
    std::optional<QStringList> stringList(const QString& key) const override { return inner.stringList(key); }
    void setString(const QString& key, const QString& value) override
    {
        // Runs before the inner store is written, so the observer sees the call even when that
        // write then fails.
        if (onWrite)
            onWrite(value);
        inner.setString(key, value);
    }
    void setStringList(const QString& key, const QStringList& value) override { inner.setStringList(key, value); }
    void remove(const QString& key) override { inner.remove(key); }

    InMemorySettingsStore inner;
    bool failReads = false;
    std::function<void(const QString&)> onWrite;
};

// Defaults give a main window with a fresh desktop and no path.
std::unique_ptr<LumecartaOneFormloomApp> makeApp(std::shared_ptr<SettingsStore> store,
                                                 std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(),
                                                 bool dataViewer = false, std::optional<QString> path = std::nullopt)
{
    return std::make_unique<LumecartaOneFormloomApp>(dataViewer, std::move(path), std::move(store), std::move(desktop));
}

QColor windowColor(const QWidget& widget)
{
    // The Window role of the palette is where the animated page colour shows.
    return widget.palette().color(QPalette::Window);
}

// Waits (bounded) for the theme animation to reach its end.
void settle(const LumecartaOneFormloomApp& app)
{
    (void)QTest::qWaitFor([&]() { return windowColor(app) == app.theme().pageBackground; }, 2000);
}

} // namespace

TEST(LumecartaOneFormloomApp, TitleAndHomeFollowTheMode)
{
    auto store = std::make_shared<FakeStore>();
    const auto main = makeApp(store);
    // The title depends only on the mode, not on the path.
    EXPECT_EQ(main->title(), QStringLiteral("Lumecarta One - Formloom"));
    EXPECT_FALSE(main->isDataViewer());
    const auto viewer = makeApp(store, std::make_shared<FakeDesktop>(), true, QStringLiteral("/maps/a.kvx"));
    EXPECT_EQ(viewer->title(), QStringLiteral("Lumecarta One - Data Viewer"));
    EXPECT_EQ(viewer->initialPath(), QStringLiteral("/maps/a.kvx"));
    ASSERT_NE(viewer->home(), nullptr);
    EXPECT_NE(dynamic_cast<const formloom::DataViewerScreen*>(viewer->home()), nullptr);
    // The main window's home is the home shell, which starts at home.
    const auto* shell = dynamic_cast<const formloom::AppShellScreen*>(main->home());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->mode(), formloom::AppMode::home);
    // The viewer has no home shell anywhere below its home.
    EXPECT_EQ(viewer->home()->findChild<formloom::AppShellScreen*>(), nullptr);
    // The locale is US English no matter where the tests run.
    EXPECT_EQ(main->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(LumecartaOneFormloomApp, ReadsTheStoredPreferenceAtStart)
{
    struct Case {
        std::optional<QString> stored;
        bool failReads;
        AppThemePreference expected;
    };
    // Only exact lowercase names count, so "Dark" falls back to system. A failed read also gives
    // system even though "dark" is stored.
    const Case cases[] = {
        {std::nullopt, false, AppThemePreference::system},
        {QStringLiteral("dark"), false, AppThemePreference::dark},
        {QStringLiteral("light"), false, AppThemePreference::light},
        {QStringLiteral("Dark"), false, AppThemePreference::system},
        {QStringLiteral("dark"), true, AppThemePreference::system},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<FakeStore>();
        if (c.stored)
            store->inner.setString(kKey, *c.stored);
        store->failReads = c.failReads;
        const auto app = makeApp(store);
        EXPECT_EQ(app->themePreference(), c.expected) << c.stored.value_or(QStringLiteral("absent")).toStdString();
    }
}

TEST(LumecartaOneFormloomApp, SetThemeSwitchesFirstAndThenStores)
{
    struct Case {
        AppThemePreference start;
        AppThemePreference chosen;
        bool failWrite;
        int writes;
        std::optional<QString> stored;
    };
    // Choosing the current preference writes nothing. Choosing system stores the name "system",
    // not a removal. A failed write leaves 0 writes and "light" in the store while dark stays in
    // effect.
    const Case cases[] = {
        {AppThemePreference::dark, AppThemePreference::dark, false, 0, QStringLiteral("dark")},
        {AppThemePreference::system, AppThemePreference::system, false, 0, std::nullopt},
        {AppThemePreference::system, AppThemePreference::light, false, 1, QStringLiteral("light")},
        {AppThemePreference::light, AppThemePreference::dark, false, 1, QStringLiteral("dark")},
        {AppThemePreference::dark, AppThemePreference::system, false, 1, QStringLiteral("system")},
        // A failed write keeps the new preference in effect and the old value in the store.
        {AppThemePreference::light, AppThemePreference::dark, true, 0, QStringLiteral("light")},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<FakeStore>();
        // A system start stores nothing, so the key stays absent, as the second case expects.
        if (c.start != AppThemePreference::system)
            store->inner.setString(kKey, c.start.storageName());
        const auto app = makeApp(store);
        ASSERT_EQ(app->themePreference(), c.start);
        // Cleared after construction, so only writes made by setTheme are counted.
        store->inner.writeCount = 0;
        store->inner.failWrites = c.failWrite;
        std::optional<AppThemePreference> inEffectAtWrite;
        // Records the preference in effect at the moment the store is written.
        store->onWrite = [&](const QString&) { inEffectAtWrite = app->themePreference(); };

        app->setTheme(c.chosen);
        EXPECT_EQ(app->themePreference(), c.chosen);
        EXPECT_EQ(store->inner.writeCount, c.writes) << c.chosen.storageName().toStdString();
        EXPECT_EQ(store->inner.string(kKey), c.stored) << c.chosen.storageName().toStdString();
        if (c.chosen != c.start)
            EXPECT_EQ(inEffectAtWrite, c.chosen) << "the theme switches before the store is written";
        else
            EXPECT_FALSE(inEffectAtWrite.has_value());
    }
}

TEST(LumecartaOneFormloomApp, EachWindowReadsThePreferenceOnceWhenItStarts)
{
    auto store = std::make_shared<InMemorySettingsStore>();
    store->setString(kKey, QStringLiteral("dark"));
    const auto a = makeApp(store);
    EXPECT_EQ(a->themePreference(), AppThemePreference::dark);
    a->setTheme(AppThemePreference::light);
    // b starts after a has stored "light", so it reads that value.
    const auto b = makeApp(store, std::make_shared<FakeDesktop>(), true);
    EXPECT_EQ(b->themePreference(), AppThemePreference::light);
    a->setTheme(AppThemePreference::dark);
    // A window does not follow another window's later changes.
    EXPECT_EQ(b->themePreference(), AppThemePreference::light);
    // Both windows must finish animating before their palettes are compared.
    settle(*a);
    settle(*b);
    EXPECT_EQ(a->theme().brightness(), Brightness::dark);
    EXPECT_EQ(b->theme().brightness(), Brightness::light);
    EXPECT_NE(windowColor(*a), windowColor(*b));
}

TEST(LumecartaOneFormloomApp, SystemFollowsTheDesktopWhileOpen)
{
    auto store = std::make_shared<FakeStore>();
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->dark = true;
    const auto app = makeApp(store, desktop);
    EXPECT_EQ(app->theme().brightness(), Brightness::dark);
    // At start the dark palette is set at once, with no animation from light.
    EXPECT_EQ(windowColor(*app), QColor(0xFF111513));
    desktop->change(false);
    // The theme in effect changes as soon as the desktop reports. The palette only settles
    // afterwards.
    EXPECT_EQ(app->theme().brightness(), Brightness::light);
    settle(*app);
    EXPECT_EQ(windowColor(*app), QColor(0xFFF4F6F8));
    // Unreadable counts as light.
    desktop->change(std::nullopt);
    // A desktop whose scheme cannot be read counts as light.
    EXPECT_EQ(app->theme().brightness(), Brightness::light);
    // A fixed preference ignores the desktop.
    app->setTheme(AppThemePreference::dark);
    desktop->change(false);
    // With a fixed preference, a later desktop change has no effect.
    EXPECT_EQ(app->theme().brightness(), Brightness::dark);
}

TEST(LumecartaOneFormloomApp, ThemeChangeAnimatesAndLeaksIntoNoOtherWindow)
{
    // Saved so the test can prove that theme changes stay in the window's own palette.
    const QPalette applicationPalette = QApplication::palette();
    auto store = std::make_shared<FakeStore>();
    const auto a = makeApp(store);
    const auto b = makeApp(store);
    a->setTheme(AppThemePreference::dark);
    // Part-way through the 200 ms the colour lies between the two pages' colours.
    QTest::qWait(LumecartaOneFormloomApp::kThemeAnimationMs / 2);
    const QColor middle = windowColor(*a);
    EXPECT_LT(middle.red(), 0xF4);
    EXPECT_GT(middle.red(), 0x11);
    settle(*a);
    EXPECT_EQ(windowColor(*a), QColor(0xFF111513));
    // b shares the store but never saw setTheme, so it stays light.
    EXPECT_EQ(windowColor(*b), QColor(0xFFF4F6F8));
    EXPECT_EQ(QApplication::palette(), applicationPalette);
}

TEST(LumecartaOneFormloomApp, HomeScreensInBothThemes)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    for (const bool viewer : {false, true}) {
        for (const QString& preference : {QStringLiteral("light"), QStringLiteral("dark")}) {
            auto store = std::make_shared<InMemorySettingsStore>();
            store->setString(kKey, preference);
            const auto app = makeApp(store, std::make_shared<FakeDesktop>(), viewer,
                                     viewer ? std::optional(QStringLiteral("C:\\Karten\\Straßen.kvx")) : std::nullopt);
            app->resize(640, 400);
            // grab renders the window into an image without showing it.
            const QImage image = app->grab().toImage();
            const QString name =
                QStringLiteral("placeholder_%1_%2.png").arg(viewer ? "data_viewer" : "main", preference);
            ASSERT_TRUE(image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name));
            if (!viewer) {
                // The main window opens on the home shell, its sidebar on the surface colour.
                EXPECT_EQ(image.pixelColor(5, 5), app->theme().scheme.surface) << name.toStdString();
                continue;
            }
            // The Data Viewer keeps its own dark scheme; only its top bar differs by theme.
            const QColor topBar = preference == QLatin1String("light") ? QColor(0xFF12171B) : QColor(0xFF111513);
            EXPECT_EQ(image.pixelColor(5, 5), topBar) << name.toStdString();
            // Lower down, the viewer's colour is the same dark one in both themes.
            EXPECT_EQ(image.pixelColor(5, 200), QColor(0xFF111513)) << name.toStdString();
        }
    }
}
