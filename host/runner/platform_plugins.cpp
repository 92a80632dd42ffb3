/*
 * Puts the program's plugins on each new window's engine. InstallWindowCreatedCallback hands
 * `windows` a callback that runs OnWindowCreated with the new window's controller. OnWindowCreated
 * then registers the platform plugins and, after them, the native map plugin on that controller's
 * engine.
 */
#include "host/runner/platform_plugins.h"

#include "native_map/native_map_plugin.h"
#include "platform/engine/engine_view_controller.h"
#include "platform/plugins/desktop_plugins.h"
#include "platform/windows/multi_window_service.h"

namespace formloom::host {

void RegisterPlatformPlugins(platform::Engine& engine, platform::MultiWindowService& windows)
{
    platform::DeepLinkPlugin::registerWithRegistrar(engine.registrarForPlugin(platform::DeepLinkPlugin::kPluginName));
    windows.registerNativePart(engine.registrarForPlugin(platform::MultiWindowService::kPluginName));
    platform::UrlLauncherPlugin::registerWithRegistrar(
        engine.registrarForPlugin(platform::UrlLauncherPlugin::kPluginName));
}

void OnWindowCreated(platform::EngineViewController& controller, platform::MultiWindowService& windows,
                     const NativeMapRendererFactory& makeRenderer)
{
    platform::Engine* engine = controller.engine();
    // A controller with no engine gets no plugins at all, and nothing reports it.
    if (!engine)
        return;
    RegisterPlatformPlugins(*engine, windows);
    NativeMapPlugin::RegisterWithEngine(engine, makeRenderer);
}

void InstallWindowCreatedCallback(platform::MultiWindowService& windows, NativeMapRendererFactory makeRenderer)
{
    windows.setWindowCreatedCallback(
        [&windows, makeRenderer = std::move(makeRenderer)](platform::EngineViewController& controller) {
            OnWindowCreated(controller, windows, makeRenderer);
        });
}

} // namespace formloom::host
