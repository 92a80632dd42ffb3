/*
 * Exercises the host engine window against the bundled data. The main window stays hidden until
 * its first frame. It then opens a Data Viewer window through the window service and the engine
 * messenger, and the two windows keep separate engine state. Closing the main window ends the
 * event loop. Other tests check that Create fails when the data folder holds no application code,
 * and that command-line arguments are converted to UTF-8.
 */
#include "app/lumecarta_one_formloom_app.h"
#include "host/runner/engine_window.h"
#include "host/runner/utils.h"
#include "platform/widgets/engine/engine_view_controller.h"
#include "platform/widgets/windows/multi_window_service.h"
#include "platform/windows/multi_window_client.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace formloom;
using platform::EngineProject;

namespace {

const QString kTitle = QStringLiteral("Lumecarta One - Formloom");

EngineProject bundleProject()
{
    // FORMLOOM_BUNDLE is a preprocessor string macro. Each call builds a new project, so the
    // service and the window get separate ones.
    return EngineProject::fromDataFolder(QStringLiteral(FORMLOOM_BUNDLE "/data"));
}

LumecartaOneFormloomApp* appOf(platform::EngineViewController* controller)
{
    // Returns null while there is no controller or engine yet, or when the root widget is not the
    // app class. Callers poll it until the engine is up.
    if (!controller || !controller->engine())
        return nullptr;
    return dynamic_cast<LumecartaOneFormloomApp*>(controller->engine()->rootWidget());
}

} // namespace

TEST(EngineWindow, StartsTheMainWindowOpensADataViewerAndEndsWhenClosed)
{
    platform::MultiWindowService windows(bundleProject());
    host::EngineWindow window(bundleProject(), windows);
    ASSERT_TRUE(window.Create(kTitle, QSize(1440, 900)));
    window.SetQuitWhenDestroyed(true);
    // Hidden until the engine's first frame, then shown with the host's caption.
    EXPECT_FALSE(window.isVisible());
    // qWaitFor spins the event loop for up to five seconds until the first frame makes the window
    // visible.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return window.isVisible(); }, 5000));
    EXPECT_EQ(window.windowTitle(), kTitle);
    EXPECT_EQ(window.size(), QSize(1440, 900));
    LumecartaOneFormloomApp* mainApp = appOf(window.controller());
    ASSERT_NE(mainApp, nullptr);
    EXPECT_FALSE(mainApp->isDataViewer());

    // The main window's application opens a Data Viewer window through the service.
    const platform::MultiWindowClient client(window.controller()->engine()->messenger());
    std::optional<int64_t> id;
    // The new id arrives through a callback run from the event loop, so the test polls until it is
    // set.
    client.createWindow(QStringLiteral("data-viewer"), true, [&](int64_t created) { id = created; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&]() { return id.has_value(); }, 5000));
    bool shown = false;
    client.showWindow(*id, [&]() { shown = true; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&]() { return shown; }, 5000));
    QWidget* viewerWindow = windows.window(*id);
    ASSERT_NE(viewerWindow, nullptr);
    EXPECT_TRUE(viewerWindow->isVisible());
    LumecartaOneFormloomApp* viewerApp = nullptr;
    // The viewer's engine may come up after the window is shown, so the lookup is repeated inside
    // the wait.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return (viewerApp = appOf(windows.controller(*id))) != nullptr; }, 5000));
    EXPECT_TRUE(viewerApp->isDataViewer());
    EXPECT_EQ(viewerWindow->windowTitle(), QStringLiteral("Lumecarta One - Data Viewer"));

    // Its own engine and its own state: a theme change in the main window stays there.
    EXPECT_NE(windows.controller(*id)->engine(), window.controller()->engine());
    const AppThemePreference viewerPreference = viewerApp->themePreference();
    // The main window switches to whichever theme the viewer lacks. An unchanged viewer preference
    // then shows that the state is not shared.
    mainApp->setTheme(viewerPreference == AppThemePreference::dark ? AppThemePreference::light
                                                                    : AppThemePreference::dark);
    EXPECT_EQ(viewerApp->themePreference(), viewerPreference);

    // Closing the main window ends the event loop with exit code 0.
    QTimer::singleShot(0, &window, [&window]() { window.close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Exit code 99 after ten seconds turns a window that never quits into a failed check instead
    // of a hang.
    QObject::connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(window.controller(), nullptr);
}

TEST(EngineWindow, CreateFailsWithoutTheApplicationCode)
{
    const EngineProject project = EngineProject::fromDataFolder(QStringLiteral("/nonexistent/data"));
    platform::MultiWindowService windows(project);
    host::EngineWindow window(project, windows);
    EXPECT_FALSE(window.Create(kTitle, QSize(1440, 900)));
    EXPECT_EQ(window.controller(), nullptr);
    // The short wait lets any queued show run, which shows that a failed Create never makes the
    // window visible.
    QTest::qWait(20);
    EXPECT_FALSE(window.isVisible());
}

TEST(CommandLineArgumentsAsUtf8, SkipsTheProgramAndEmptiesInvalidTexts)
{
    char program[] = "LumecartaOneFormloom";
    char plain[] = "--flag";
    char empty[] = "";
    char accented[] = "Ærø \xF0\x9F\x97\xBA";
    char broken[] = "bad\xC3(";
    char surrogate[] = "\xED\xA0\x80";
    char* argv[] = {program, plain, empty, accented, broken, surrogate, nullptr};
    const std::vector<std::string> expected{"--flag", "", "Ærø \xF0\x9F\x97\xBA", "", ""};
    // argv[0] is skipped, so five arguments give five results. The empty argument stays empty, and
    // both invalid byte sequences become empty strings.
    EXPECT_EQ(host::CommandLineArgumentsAsUtf8(6, argv), expected);
    // An argc of 1 leaves only the program name, which gives an empty list.
    EXPECT_TRUE(host::CommandLineArgumentsAsUtf8(1, argv).empty());
}
