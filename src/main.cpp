// The entry point every window's engine runs: it asks the multi-window service which
// window this is, picks the window's mode from its argument and starts the root view.
#include "app/lumecarta_one_formloom_app.h"
#include "models/window_mode.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/engine/engine.h"
#include "platform/settings/settings_store.h"
#include "platform/windows/multi_window_client.h"

#include <cstdio>
#include <memory>
#include <type_traits>

using formloom::platform::Engine;

extern "C" __attribute__((visibility("default"))) void formloom_app_main(Engine* engine)
{
    static_assert(std::is_same_v<decltype(&formloom_app_main), formloom::platform::AppEntryPoint>);
    // The engine handed in is this window's connection to the toolkit; every platform call
    // below goes through it. Answers come only while the engine lives.
    formloom::platform::MultiWindowClient windows(engine->messenger());
    windows.currentWindow(
        [engine](const formloom::platform::WindowDefinition& window) {
            const formloom::WindowMode mode = formloom::WindowMode::fromArgument(window.argument);
            auto* app = new formloom::LumecartaOneFormloomApp(
                mode.isDataViewer, mode.initialPath, std::make_shared<formloom::platform::QSettingsStore>(),
                std::make_shared<formloom::platform::PortalColorScheme>());
            engine->setApplicationTitle(app->title());
            engine->setRootWidget(app);
        },
        [](const QString& failure) {
            // Without its window's definition the window cannot start its application.
            std::fprintf(stderr, "The window's definition is not available: %s\n", failure.toLocal8Bit().constData());
        });
}
