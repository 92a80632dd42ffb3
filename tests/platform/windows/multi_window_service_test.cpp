/*
 * Exercises the engine and the multi-window service together on the bundled project. An engine
 * starts its application only after the service's plugin is registered with it. Each window the
 * service creates gets its own engine and view controller. The window method channel answers
 * well-formed calls and refuses bad ones with error codes. registerEverywhere registers the
 * service on the main engine and, through the window-created callback, on each engine the service
 * makes later, so calls from any window reach it. The await helpers turn the asynchronous client
 * calls into an Outcome by running the event loop until a value or a failure arrives.
 */
#include "app/lumecarta_one_formloom_app.h"
#include "models/window_mode.h"
#include "platform/engine/engine_view.h"
#include "platform/engine/engine_view_controller.h"
#include "platform/windows/multi_window_client.h"
#include "platform/windows/multi_window_service.h"
#include "screens/app_shell_screen.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace formloom::platform;
using formloom::LumecartaOneFormloomApp;

namespace {

EngineProject bundleProject()
{
    // Every engine and the service read the same data folder, named by the FORMLOOM_BUNDLE build
    // definition.
    return EngineProject::fromDataFolder(QStringLiteral(FORMLOOM_BUNDLE "/data"));
}

LumecartaOneFormloomApp* appOf(Engine* engine)
{
    // dynamic_cast gives null when the root widget is absent or of another type, so a null result
    // means the application has not started.
    return engine ? dynamic_cast<LumecartaOneFormloomApp*>(engine->rootWidget()) : nullptr;
}

LumecartaOneFormloomApp* waitForApp(Engine* engine)
{
    (void)QTest::qWaitFor([&]() { return appOf(engine) != nullptr; }, 5000);
    return appOf(engine);
}

void registerEverywhere(MultiWindowService& service, Engine& engine)
{
    service.registerNativePart(engine.registrarForPlugin(MultiWindowService::kPluginName));
    // The callback captures service by reference, so the service must outlive every window
    // controller it creates.
    service.setWindowCreatedCallback([&service](EngineViewController& controller) {
        service.registerNativePart(controller.engine()->registrarForPlugin(MultiWindowService::kPluginName));
    });
}

// The outcome of one client call: its value or its failure text.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::optional<QString> failure;
    // After a timeout both fields are empty and done is false. The caller's assertions then fail
    // on the missing value.
    bool done() const { return value || failure; }
};

template <class T, class Start>
Outcome<T> await(Start start)
{
    // Both callbacks hold a copy of this shared pointer, so a reply that comes after the wait has
    // timed out still writes into a live Outcome.
    auto outcome = std::make_shared<Outcome<T>>();
    start([outcome](const T& value) { outcome->value = value; },
          [outcome](const QString& failure) { outcome->failure = failure; });
    (void)QTest::qWaitFor([&]() { return outcome->done(); }, 5000);
    // A copy is returned, so a late reply does not change what the caller already holds.
    return *outcome;
}

Outcome<int64_t> createWindow(const MultiWindowClient& client, const QString& argument, bool hidden)
{
    return await<int64_t>([&](auto done, auto failed) { client.createWindow(argument, hidden, done, failed); });
}

Outcome<WindowDefinition> currentWindow(const MultiWindowClient& client)
{
    return await<WindowDefinition>([&](auto done, auto failed) { client.currentWindow(done, failed); });
}

Outcome<bool> showWindow(const MultiWindowClient& client, int64_t id)
{
    return await<bool>([&](auto done, auto failed) {
        // showWindow reports success with no value, so its done callback is wrapped to deliver
        // true.
        client.showWindow(
            id, [done]() { done(true); }, failed);
    });
}

Outcome<std::vector<WindowDefinition>> listWindows(const MultiWindowClient& client)
{
    return await<std::vector<WindowDefinition>>([&](auto done, auto failed) { client.windows(done, failed); });
}

} // namespace

TEST(Engine, RunsTheEntryPointAfterItsPluginsAreRegistered)
{
    MultiWindowService service(bundleProject());
    EngineViewController controller(800, 600, bundleProject());
    // engine() is null when the application code cannot be loaded, as the missing-code test shows.
    ASSERT_NE(controller.engine(), nullptr);
    Engine& engine = *controller.engine();
    // The entry point waits for the next turn of the event loop, so this registration is in time.
    EXPECT_EQ(engine.rootWidget(), nullptr);
    bool framed = false;
    engine.runOnNextFrame([&framed]() { framed = true; });
    // Registration comes after runOnNextFrame and before the event loop turns, and that is what
    // lets the entry point find the plugin.
    registerEverywhere(service, engine);

    LumecartaOneFormloomApp* app = waitForApp(&engine);
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->isDataViewer());
    EXPECT_EQ(engine.applicationTitle(), QStringLiteral("Lumecarta One - Formloom"));
    // framed turning true shows that a first-frame callback set before the app started still runs
    // once a frame is produced.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return framed; }, 2000));
    EXPECT_TRUE(engine.hasProducedFrame());
    // Engine::of finds the engine that owns a widget of the app's tree, and gives null for null.
    EXPECT_EQ(Engine::of(app->home()), &engine);
    EXPECT_EQ(Engine::of(nullptr), nullptr);
}

TEST(Engine, WithoutItsWindowDefinitionNoApplicationStarts)
{
    EngineViewController controller(800, 600, bundleProject());
    ASSERT_NE(controller.engine(), nullptr);
    bool framed = false;
    controller.engine()->runOnNextFrame([&framed]() { framed = true; });
    // No service is registered here, so after 100 ms there is still no root widget and no frame.
    // Without its window definition the entry point never starts the app.
    QTest::qWait(100);
    EXPECT_EQ(controller.engine()->rootWidget(), nullptr);
    EXPECT_FALSE(framed);
}

TEST(Engine, MissingApplicationCodeIsAClearFailure)
{
    EngineProject project = EngineProject::fromDataFolder(QStringLiteral("/nonexistent/data"));
    Engine engine(project);
    EXPECT_FALSE(engine.run());
    // The failure text names the missing app.so under the data folder. The message is printed if
    // the check fails.
    EXPECT_TRUE(engine.runError().contains(QStringLiteral("/nonexistent/data/app.so")))
        << engine.runError().toStdString();
    // A controller on a project without code keeps neither an engine nor a view.
    EngineViewController controller(800, 600, project);
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_EQ(controller.view(), nullptr);

    MultiWindowService service(project);
    QString error;
    // The service's createWindow fails the same way: it writes a failure text into error and adds
    // no window.
    EXPECT_FALSE(service.createWindow(QStringLiteral("data-viewer"), true, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(service.windows().empty());
}

TEST(MultiWindowService, CreatesListsAndShowsWindowsEachWithItsOwnEngine)
{
    MultiWindowService service(bundleProject());
    EngineViewController main(800, 600, bundleProject());
    registerEverywhere(service, *main.engine());
    LumecartaOneFormloomApp* mainApp = waitForApp(main.engine());
    ASSERT_NE(mainApp, nullptr);
    const MultiWindowClient client(main.engine()->messenger());

    const auto mainWindow = currentWindow(client);
    ASSERT_TRUE(mainWindow.value);
    // The main window is not one the service created, so its definition is id 0 with an empty
    // argument.
    EXPECT_EQ(*mainWindow.value, (WindowDefinition{0, QString()}));

    const auto plain = createWindow(client, QStringLiteral("data-viewer"), true);
    ASSERT_TRUE(plain.value) << plain.failure.value_or(QString()).toStdString();
    QWidget* plainWindow = service.window(*plain.value);
    ASSERT_NE(plainWindow, nullptr);
    Engine* plainEngine = service.controller(*plain.value)->engine();
    // Each created window has its own engine, separate from the main one.
    ASSERT_NE(plainEngine, main.engine());
    LumecartaOneFormloomApp* viewer = waitForApp(plainEngine);
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(viewer, mainApp);
    EXPECT_TRUE(viewer->isDataViewer());
    EXPECT_FALSE(viewer->initialPath().has_value());
    EXPECT_EQ(plainWindow->windowTitle(), QStringLiteral("Lumecarta One - Data Viewer"));
    EXPECT_EQ(plainWindow->property(MultiWindowService::kWindowClassProperty).toString(),
              MultiWindowService::kWindowClassName);
    // Hidden at launch: it waits to be shown.
    QTest::qWait(50);
    EXPECT_FALSE(plainWindow->isVisible());
    // Asked through the new window's own engine, currentWindow gives that window's id and launch
    // argument, so each engine knows which window it runs.
    const auto ownDefinition = currentWindow(MultiWindowClient(plainEngine->messenger()));
    ASSERT_TRUE(ownDefinition.value);
    EXPECT_EQ(*ownDefinition.value, (WindowDefinition{*plain.value, QStringLiteral("data-viewer")}));
    ASSERT_TRUE(showWindow(client, *plain.value).value);
    EXPECT_TRUE(plainWindow->isVisible());

    // Not hidden at launch: it shows itself at its first frame.
    const QString path = QStringLiteral("/tmp/Über Karten/roads.kvx");
    // dataViewerArgument carries the path, and the viewer gets it back unchanged as initialPath,
    // spaces and non-ASCII letters included.
    const auto onPackage = createWindow(client, formloom::dataViewerArgument(path), false);
    ASSERT_TRUE(onPackage.value);
    QWidget* packageWindow = service.window(*onPackage.value);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return packageWindow->isVisible(); }, 5000));
    LumecartaOneFormloomApp* packageViewer = appOf(service.controller(*onPackage.value)->engine());
    ASSERT_NE(packageViewer, nullptr);
    EXPECT_EQ(packageViewer->initialPath(), path);

    const auto listed = listWindows(client);
    ASSERT_TRUE(listed.value);
    const std::vector<WindowDefinition> expected{{*plain.value, QStringLiteral("data-viewer")},
                                                 {*onPackage.value, formloom::dataViewerArgument(path)}};
    // The list holds only windows the service created, in order of creation, and the main window
    // is not in it.
    EXPECT_EQ(*listed.value, expected);

    const auto missing = showWindow(client, 99);
    ASSERT_TRUE(missing.failure);
    // An unknown id ends in a failure with a message text, not a value.
    EXPECT_EQ(*missing.failure, QStringLiteral("No window has the id 99."));

    // A closed window goes with its engine and leaves the list.
    plainWindow->close();
    // Closing is not immediate: the window and its engine leave the service on a later turn of the
    // event loop, so the count is polled.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service.windows().size() == 1; }, 2000));
    EXPECT_EQ(service.window(*plain.value), nullptr);
    EXPECT_EQ(service.windows().front().id, *onPackage.value);
}

TEST(MultiWindowService, RefusesCallsWithoutTheirArguments)
{
    MultiWindowService service(bundleProject());
    EngineViewController main(800, 600, bundleProject());
    registerEverywhere(service, *main.engine());
    const MethodChannel channel(main.engine()->messenger(), MultiWindowClient::kChannel);
    struct Case {
        QString method;
        EncodableValue arguments;
        QString code;
    };
    // Each case sends a raw method call. A missing or wrongly typed argument gives
    // INVALID_ARGUMENTS. A well-typed id with no window gives WINDOW_NOT_FOUND. An unknown method,
    // marked by an empty code, gives a not-implemented response.
    const Case cases[] = {
        {QStringLiteral("createWindow"), EncodableValue(), QStringLiteral("INVALID_ARGUMENTS")},
        {QStringLiteral("createWindow"), EncodableMap{{"argument", int32_t(1)}}, QStringLiteral("INVALID_ARGUMENTS")},
        {QStringLiteral("showWindow"), EncodableMap{{"id", QStringLiteral("1")}}, QStringLiteral("INVALID_ARGUMENTS")},
        {QStringLiteral("showWindow"), EncodableMap{{"id", int32_t(5)}}, QStringLiteral("WINDOW_NOT_FOUND")},
        {QStringLiteral("closeAll"), EncodableValue(), QString()},
    };
    for (const Case& c : cases) {
        std::optional<MethodResponse> response;
        channel.invokeMethod(c.method, c.arguments, [&](const MethodResponse& r) { response = r; });
        ASSERT_TRUE(QTest::qWaitFor([&]() { return response.has_value(); }, 2000));
        if (c.code.isEmpty()) {
            EXPECT_TRUE(response->isNotImplemented()) << c.method.toStdString();
        } else {
            EXPECT_EQ(response->errorCode, c.code) << c.method.toStdString();
        }
    }
    // None of the refused calls left a window behind.
    EXPECT_TRUE(service.windows().empty());
}

TEST(MultiWindowService, TheHomeShellOpensDataViewerWindowsThroughItsEngine)
{
    MultiWindowService service(bundleProject());
    EngineViewController main(800, 600, bundleProject());
    registerEverywhere(service, *main.engine());
    LumecartaOneFormloomApp* mainApp = waitForApp(main.engine());
    ASSERT_NE(mainApp, nullptr);
    QWidget* view = main.view();
    view->show();
    auto* shell = dynamic_cast<formloom::AppShellScreen*>(mainApp->home());
    ASSERT_NE(shell, nullptr);

    // The shell calls through its own engine's channel. The service records the window with the
    // plain data-viewer argument, and the window becomes visible.
    shell->openDataViewerWindow();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service.windows().size() == 1; }, 5000));
    const int64_t plain = service.windows()[0].id;
    EXPECT_EQ(service.windows()[0].argument, QStringLiteral("data-viewer"));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service.window(plain)->isVisible(); }, 5000));

    const QString package = QStringLiteral("/maps/Río Grande.kvx");
    shell->openDataViewerWithKvx(package);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service.windows().size() == 2; }, 5000));
    EXPECT_EQ(service.windows()[1].argument, formloom::dataViewerArgument(package));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service.window(service.windows()[1].id)->isVisible(); }, 5000));

    // The plain window is shown again, not made anew.
    shell->openDataViewerWindow();
    QTest::qWait(100);
    // After 100 ms the service still lists two windows.
    EXPECT_EQ(service.windows().size(), 2u);
}
