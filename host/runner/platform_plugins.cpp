#include "host/runner/platform_plugins.h"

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

void OnWindowCreated(platform::EngineViewController& controller, platform::MultiWindowService& windows)
{
    if (platform::Engine* engine = controller.engine())
        RegisterPlatformPlugins(*engine, windows);
}

void InstallWindowCreatedCallback(platform::MultiWindowService& windows)
{
    windows.setWindowCreatedCallback(
        [&windows](platform::EngineViewController& controller) { OnWindowCreated(controller, windows); });
}

} // namespace formloom::host
