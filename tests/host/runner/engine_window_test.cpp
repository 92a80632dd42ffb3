/*
 * Tests the host windows on the test desktop. `EngineWindow` runs the bundled application in its
 * own engine. `OpenMainWindow` places that window from bounds stored in a scratch registry and
 * shows it. A `MultiWindowService` opens further Data Viewer windows, each with an engine of its
 * own. Most tests build a `Scratch` and a service, open the main window, then send close requests
 * and check the guard for an open Data Viewer, the unsaved-changes question, and the bounds
 * written on a successful close. The `Win32Window` tests check that the title bar's dark-mode
 * attribute follows the fake desktop and that the corner preference is set.
 */
#include "app/lumecarta_one_formloom_app.h"
#include "host/runner/engine_window.h"
#include "host/runner/main_window.h"
#include "host/runner/screen_geometry.h"
#include "host/runner/window_bounds.h"
#include "native_map/native_map_plugin.h"
#include "platform/engine/engine_view_controller.h"
#include "platform/plugins/desktop_plugins.h"
#include "platform/registry/registry_store.h"
#include "platform/windows/multi_window_client.h"
#include "platform/windows/multi_window_service.h"
#include "platform/windows/window_attributes.h"
#include "screens/app_shell_screen.h"
#include "support/fake_desktop.h"
#include "widgets/app_button.h"
#include "widgets/modal_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace formloom;
using host::kMainWindowSize;
using host::kMainWindowTitle;
using platform::EngineProject;
using platform::MultiWindowService;
using platform::RegistryStore;
using platform::WindowAttribute;
using test::FakeDesktop;

namespace {

// Upper limit for each `qWaitFor`; a wait returns as soon as its condition holds.
constexpr int kWaitMs = 5000;

EngineProject bundleProject()
{
    // Reads the application data from the bundle folder set at build time.
    return EngineProject::fromDataFolder(QStringLiteral(FORMLOOM_BUNDLE "/data"));
}

// Returns null while there is no controller, no engine, or a root widget of another type. The
// tests poll this to learn when an engine's application is ready.
LumecartaOneFormloomApp* appOf(platform::EngineViewController* controller)
{
    if (!controller || !controller->engine())
        return nullptr;
    return dynamic_cast<LumecartaOneFormloomApp*>(controller->engine()->rootWidget());
}

// A scratch registry whose AppsUseLightTheme follows `desktop`.
struct Scratch {
    // The members are initialised in declaration order. The folder and the fake desktop therefore
    // exist before `registry` takes the folder's path and its callback.
    QTemporaryDir dir;
    FakeDesktop desktop;
    // The callback reads `desktop.dark` on each call, so a later change to the fake desktop
    // reaches the registry.
    RegistryStore registry{dir.filePath(QStringLiteral("user.registry")), [this]() { return desktop.dark; }};

    std::optional<QByteArray> storedBounds() const
    {
        // Empty until a close has stored bounds or a test has written them.
        return registry.readBinary(host::kWindowBoundsKey, host::kWindowBoundsValue);
    }
};

// The arguments of one message-box call, recorded in place of showing a box.
struct RecordedMessage {
    QWidget* owner;
    QString text;
    QString caption;
};

// Returns null when `OpenMainWindow` fails. The visibility wait's result is dropped, and callers
// assert `isVisible` themselves.
std::unique_ptr<host::EngineWindow> openShown(Scratch& scratch, MultiWindowService& windows)
{
    auto window = host::OpenMainWindow(bundleProject(), windows, scratch.registry, &scratch.desktop);
    if (window) {
        window->SetQuitWhenDestroyed(false);
        (void)QTest::qWaitFor([&]() { return window->isVisible(); }, kWaitMs);
    }
    return window;
}

// Closes `window` and waits until it has been destroyed; false when the close is refused.
bool closeAndWait(host::EngineWindow& window)
{
    // `close()` returns false when the window refuses. The window counts as destroyed once its
    // controller is gone.
    if (!window.close())
        return false;
    return QTest::qWaitFor([&]() { return window.controller() == nullptr; }, kWaitMs);
}

// The expected plugin order, checked on both the main engine and the Data Viewer's engine.
const std::vector<QString> kPluginOrder{platform::DeepLinkPlugin::kPluginName, MultiWindowService::kPluginName,
                                        platform::UrlLauncherPlugin::kPluginName, NativeMapPlugin::kPluginName};

} // namespace

TEST(EngineWindow, StartsTheMainWindowOpensADataViewerAndEndsWhenClosed)
{
    Scratch scratch;
    MultiWindowService windows(bundleProject());
    host::EngineWindow window(bundleProject(), windows, scratch.registry);
    ASSERT_TRUE(window.Create(kMainWindowTitle, {0, 0}, kMainWindowSize));
    // With quitting on, the close at the end of this test ends `QApplication::exec`.
    window.SetQuitWhenDestroyed(true);
    // Hidden until the engine's first frame, then shown with the host's caption.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return window.isVisible(); }, kWaitMs));
    EXPECT_EQ(window.windowTitle(), kMainWindowTitle);
    // The main window opens at `kMainWindowSize`, 1440 by 900.
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.controller()->view()->geometry(), window.ClientRect());
    LumecartaOneFormloomApp* mainApp = appOf(window.controller());
    ASSERT_NE(mainApp, nullptr);
    EXPECT_FALSE(mainApp->isDataViewer());
    EXPECT_EQ(window.controller()->engine()->pluginNames(), kPluginOrder);

    // The main window's application opens a Data Viewer window through the service.
    const platform::MultiWindowClient client(window.controller()->engine()->messenger());
    std::optional<int64_t> id;
    client.createWindow(QStringLiteral("data-viewer"), true, [&](int64_t created) { id = created; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&]() { return id.has_value(); }, kWaitMs));
    bool shown = false;
    client.showWindow(*id, [&]() { shown = true; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&]() { return shown; }, kWaitMs));
    QWidget* viewerWindow = windows.window(*id);
    ASSERT_NE(viewerWindow, nullptr);
    EXPECT_TRUE(viewerWindow->isVisible());
    LumecartaOneFormloomApp* viewerApp = nullptr;
    // Assigning inside the wait keeps the pointer once the viewer's engine has its application.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return (viewerApp = appOf(windows.controller(*id))) != nullptr; }, kWaitMs));
    EXPECT_TRUE(viewerApp->isDataViewer());
    EXPECT_EQ(viewerWindow->windowTitle(), QStringLiteral("Lumecarta One - Data Viewer"));
    // The window-created callback put the same plugins, in the same order, on its engine.
    EXPECT_EQ(windows.controller(*id)->engine()->pluginNames(), kPluginOrder);

    // Its own engine and its own state: a theme change in the main window stays there.
    EXPECT_NE(windows.controller(*id)->engine(), window.controller()->engine());
    const AppThemePreference viewerPreference = viewerApp->themePreference();
    // The theme is switched to the opposite of the viewer's preference, so shared state would show
    // as a change in the viewer.
    mainApp->setTheme(viewerPreference == AppThemePreference::dark ? AppThemePreference::light
                                                                   : AppThemePreference::dark);
    EXPECT_EQ(viewerApp->themePreference(), viewerPreference);

    // Closing the main window (once the Data Viewer is gone) ends the event loop with exit code 0.
    viewerWindow->close();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return windows.window(*id) == nullptr; }, kWaitMs));
    // The close is queued so it runs inside `exec`. The watchdog ends the loop with 99 after 10
    // seconds, so a close that never ends the loop fails the check instead of hanging.
    QTimer::singleShot(0, &window, [&window]() { window.close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(window.controller(), nullptr);
}

TEST(EngineWindow, CreateFailsWithoutTheApplicationCode)
{
    Scratch scratch;
    // No application code exists at this folder, so creation must fail.
    const EngineProject project = EngineProject::fromDataFolder(QStringLiteral("/nonexistent/data"));
    MultiWindowService windows(project);
    host::EngineWindow window(project, windows, scratch.registry);
    EXPECT_FALSE(window.Create(kMainWindowTitle, {0, 0}, kMainWindowSize));
    EXPECT_EQ(window.controller(), nullptr);
    EXPECT_EQ(host::OpenMainWindow(project, windows, scratch.registry, nullptr), nullptr);
    // The short wait lets queued events run before the check that the window stayed hidden.
    QTest::qWait(20);
    EXPECT_FALSE(window.isVisible());
}

TEST(EngineWindow, BoundsAreSavedOnCloseAndRestoredOnTheNextStart)
{
    Scratch scratch;
    MultiWindowService windows(bundleProject());
    {
        // Nothing stored: centred in the work area, each coordinate at least 0.
        const auto first = openShown(scratch, windows);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->isVisible());
        const host::PixelRect work = host::PrimaryWorkArea();
        const host::PixelPoint centred = host::CenteredOrigin(work, kMainWindowSize);
        // (The offscreen platform nudges a window at 0 inside its frame, so the frame is compared.)
        EXPECT_EQ(first->frameGeometry().topLeft(), QPoint(int(centred.x), int(centred.y)));
        EXPECT_EQ(first->size(), QSize(1440, 900));
        // Bounds are stored as left, top, right, bottom: 100 + 1000 = 1100 and 120 + 700 = 820.
        first->setGeometry(100, 120, 1000, 700);
        ASSERT_TRUE(closeAndWait(*first));
        EXPECT_FALSE(first->isVisible());
    }
    // Checked after the block, once the first window has been destroyed.
    EXPECT_EQ(scratch.storedBounds(), host::EncodeWindowBounds({100, 120, 1100, 820}));

    const auto second = openShown(scratch, windows);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->isVisible());
    // The second start places the window exactly at the stored rectangle.
    EXPECT_EQ(second->geometry(), QRect(100, 120, 1000, 700));
    second->setGeometry(40, 30, 1200, 800);
    ASSERT_TRUE(closeAndWait(*second));
    // 40 + 1200 = 1240 and 30 + 800 = 830.
    EXPECT_EQ(scratch.storedBounds(), host::EncodeWindowBounds({40, 30, 1240, 830}));

    // Bounds that lie off every screen are not used.
    ASSERT_TRUE(scratch.registry.writeBinary(host::kWindowBoundsKey, host::kWindowBoundsValue,
                                             host::EncodeWindowBounds({90000, 90000, 91000, 91000})));
    const auto third = host::OpenMainWindow(bundleProject(), windows, scratch.registry, nullptr);
    ASSERT_NE(third, nullptr);
    // Its end must not ask an event loop that is not running to stop: the request would stay
    // pending and end the loop of every dialog opened after it at once.
    third->SetQuitWhenDestroyed(false);
    // Bounds off every screen give way to the default 1440 by 900 size, and the window is not
    // placed at 90000.
    EXPECT_EQ(third->size(), QSize(1440, 900));
    EXPECT_LT(third->x(), 90000);
}

TEST(EngineWindow, ClosingWhileADataViewerIsOpenIsRefusedWithAMessage)
{
    Scratch scratch;
    MultiWindowService windows(bundleProject());
    const auto window = openShown(scratch, windows);
    ASSERT_NE(window, nullptr);
    std::vector<RecordedMessage> messages;
    // A recorder replaces the message box, so a refused close shows no box to answer.
    window->SetMessageBox([&](QWidget* owner, const QString& text, const QString& caption) {
        messages.push_back({owner, text, caption});
    });
    // A Data Viewer window counts while it is still hidden.
    const std::optional<int64_t> viewer = windows.createWindow(QStringLiteral("data-viewer"), true);
    ASSERT_TRUE(viewer.has_value());
    EXPECT_EQ(host::FindDataViewerWindow(window.get()), windows.window(*viewer));

    // Each of the two attempts adds exactly one message, because nothing about an earlier refusal
    // is kept.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_FALSE(window->close());
        ASSERT_EQ(messages.size(), std::size_t(attempt)) << "one message per close request";
        EXPECT_EQ(messages.back().owner, window.get());
        EXPECT_EQ(messages.back().text, QStringLiteral("The Data Viewer is still open.\n\nPlease close the Data "
                                                       "Viewer before exiting Lumecarta One - Formloom."));
        EXPECT_EQ(messages.back().caption, QStringLiteral("Lumecarta One - Formloom"));
    }
    // After the queued events run, the window is still shown and alive, and a refused close stores
    // no bounds.
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->controller(), nullptr);
    EXPECT_FALSE(scratch.storedBounds().has_value());

    // Once the Data Viewer window is gone, the next close succeeds and stores the bounds.
    windows.window(*viewer)->close();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return windows.window(*viewer) == nullptr; }, kWaitMs));
    EXPECT_EQ(host::FindDataViewerWindow(window.get()), nullptr);
    ASSERT_TRUE(closeAndWait(*window));
    EXPECT_EQ(messages.size(), 2u);
    // The stored value equals the device rectangle the window had when it closed.
    EXPECT_EQ(scratch.storedBounds(), host::EncodeWindowBounds(host::DeviceRect(*window)));
}

TEST(EngineWindow, TheExitGuardMessageWearsTheWindowsTheme)
{
    for (const bool dark : {false, true}) {
        Scratch scratch;
        MultiWindowService windows(bundleProject());
        const auto window = openShown(scratch, windows);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(windows.createWindow(QStringLiteral("data-viewer"), true).has_value());
        LumecartaOneFormloomApp* app = appOf(window->controller());
        app->setTheme(dark ? AppThemePreference::dark : AppThemePreference::light);
        // The palette the app's theme must reach for this brightness.
        const QPalette expected = AppTheme::build(dark ? Brightness::dark : Brightness::light).palette();
        // The change of theme animates in.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return app->palette().color(QPalette::Window) == expected.color(QPalette::Window); }, kWaitMs));
        const QPalette themed = app->palette();
        QPalette shown;
        bool seen = false;
        // `close()` shows the box while the call is still running, so a timer polling every 10 ms
        // finds the visible box among the top-level widgets. It records the palette, saves an
        // image of the box and accepts it so that `close()` returns.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box && box->isVisible()) {
                    seen = true;
                    shown = box->palette();
                    box->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/exit_guard_") +
                                     (dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                                     QStringLiteral(".png"));
                    box->accept();
                }
            }
        });
        poll.start(10);
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown.color(QPalette::Window), themed.color(QPalette::Window));
        EXPECT_EQ(shown.color(QPalette::WindowText), themed.color(QPalette::WindowText));
        EXPECT_EQ(shown.color(QPalette::Button), themed.color(QPalette::Button));
        // Puts the app back on the system theme before this round's window is destroyed.
        app->setTheme(AppThemePreference::system);
    }
}

TEST(EngineWindow, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindow)
{
    Scratch scratch;
    MultiWindowService windows(bundleProject());
    const auto window = openShown(scratch, windows);
    ASSERT_NE(window, nullptr);
    auto* shell = dynamic_cast<AppShellScreen*>(appOf(window->controller())->home());
    ASSERT_NE(shell, nullptr);
    shell->controller().createNewTemplate(QStringLiteral("Survey"), {TemplateGeometryType::point});
    ASSERT_TRUE(shell->controller().hasUnsavedChanges());
    // Finds the visible dialog titled "Unsaved changes" among the shell's children, or null.
    auto question = [&]() -> ModalDialog* {
        for (auto* dialog : shell->findChildren<ModalDialog*>())
            if (dialog->isVisible() && dialog->title() == QStringLiteral("Unsaved changes"))
                return dialog;
        return nullptr;
    };
    // Clicks each button with the given text. It dereferences `question()`, so it is called only
    // after a question has been asserted.
    auto answer = [&](const QString& text) {
        for (auto* button : question()->findChildren<AppButton*>())
            if (button->text() == text)
                button->click();
    };

    EXPECT_FALSE(window->close());
    ASSERT_NE(question(), nullptr);
    // While the question is open, a second close request is refused again.
    EXPECT_FALSE(window->close()) << "a second request while asking adds no second question";
    answer(QStringLiteral("Cancel"));
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shell->controller().hasUnsavedChanges());
    // Cancel keeps the new template and its title.
    EXPECT_EQ(shell->controller().templateModel()->title, QStringLiteral("Survey"));
    EXPECT_FALSE(scratch.storedBounds().has_value());

    EXPECT_FALSE(window->close());
    ASSERT_NE(question(), nullptr);
    answer(QStringLiteral("Discard changes"));
    // Discarding lets the close go ahead: the controller goes away and the bounds are stored.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return window->controller() == nullptr; }, kWaitMs));
    EXPECT_TRUE(scratch.storedBounds().has_value());
}

TEST(EngineWindow, AMaximisedOrMinimisedCloseKeepsTheStoredBounds)
{
    const std::vector<std::pair<const char*, std::function<void(QWidget&)>>> cases{
        {"maximised", [](QWidget& w) { w.showMaximized(); }},
        {"minimised", [](QWidget& w) { w.showMinimized(); }},
    };
    for (const auto& [name, change] : cases) {
        Scratch scratch;
        // Stored bounds of (10, 20) to (1010, 720). A close while maximised or minimised must
        // leave them unchanged.
        const QByteArray stored = host::EncodeWindowBounds({10, 20, 1010, 720});
        ASSERT_TRUE(scratch.registry.writeBinary(host::kWindowBoundsKey, host::kWindowBoundsValue, stored));
        MultiWindowService windows(bundleProject());
        const auto window = openShown(scratch, windows);
        ASSERT_NE(window, nullptr);
        change(*window);
        // The state change is waited for because it may apply after the call.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]() { return (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != 0; }, kWaitMs))
            << name;
        ASSERT_TRUE(closeAndWait(*window)) << name;
        EXPECT_EQ(scratch.storedBounds(), stored) << name;
    }
}

TEST(Win32Window, TitleBarFollowsTheDesktopAndCornersAreRound)
{
    Scratch scratch;
    scratch.desktop.dark = true;
    host::Win32Window window(scratch.registry, &scratch.desktop);
    ASSERT_TRUE(window.Create(QStringLiteral("Plain"), {0, 0}, {800, 500}));
    EXPECT_FALSE(window.isVisible()) << "created hidden";
    // A dark desktop sets the immersive dark mode attribute to 1 on creation, and round corners
    // are requested.
    EXPECT_EQ(platform::windowAttribute(&window, WindowAttribute::UseImmersiveDarkMode), 1u);
    EXPECT_EQ(platform::windowAttribute(&window, WindowAttribute::WindowCornerPreference),
              uint32_t(platform::kWindowCornerRound));
    // The minimum size of 960 by 600 holds even though the window was created at 800 by 500.
    EXPECT_EQ(window.minimumSize(), QSize(960, 600));
    EXPECT_FALSE(window.windowIcon().isNull());

    scratch.desktop.change(false);
    EXPECT_EQ(platform::windowAttribute(&window, WindowAttribute::UseImmersiveDarkMode), 0u);
    // An unreadable setting leaves the title bar as it was.
    scratch.desktop.change(std::nullopt);
    EXPECT_EQ(platform::windowAttribute(&window, WindowAttribute::UseImmersiveDarkMode), 0u);
    scratch.desktop.change(true);
    EXPECT_EQ(platform::windowAttribute(&window, WindowAttribute::UseImmersiveDarkMode), 1u);

    // The content covers the client area and follows its size.
    auto* content = new QWidget;
    // Attaching makes the window the content's parent and fits the content to the client
    // rectangle.
    window.AttachContentWindow(content);
    EXPECT_EQ(content->parentWidget(), &window);
    EXPECT_EQ(content->geometry(), window.ClientRect());
    EXPECT_FALSE(window.Show());
    EXPECT_TRUE(window.Show());
    window.resize(1100, 700);
    // After a resize, the content covers the new 1100 by 700 client area from (0, 0).
    EXPECT_EQ(content->geometry(), QRect(0, 0, 1100, 700));
    // `Destroy` leaves the window not created and hidden.
    window.Destroy();
    EXPECT_FALSE(window.IsCreated());
    EXPECT_FALSE(window.isVisible());
}

TEST(Win32Window, WithoutADesktopSettingTheTitleBarIsLeftAlone)
{
    Scratch scratch;
    // With no desktop, the dark-mode attribute is never written, but the round-corner preference
    // still is.
    host::Win32Window window(scratch.registry, nullptr);
    ASSERT_TRUE(window.Create(QStringLiteral("Plain"), {0, 0}, {800, 500}));
    EXPECT_FALSE(platform::windowAttribute(&window, WindowAttribute::UseImmersiveDarkMode).has_value());
    EXPECT_EQ(platform::windowAttribute(&window, WindowAttribute::WindowCornerPreference),
              uint32_t(platform::kWindowCornerRound));
}
