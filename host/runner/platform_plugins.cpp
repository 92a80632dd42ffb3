#include "host/runner/platform_plugins.h"

#include "platform/widgets/engine/engine_view_controller.h"
#include "platform/widgets/windows/multi_window_service.h"

namespace formloom::host {

void RegisterPlatformPlugins(platform::Engine& engine, platform::MultiWindowService& windows)
{
    windows.registerNativePart(engine.registrarForPlugin(platform::MultiWindowService::kPluginName));
}

void InstallWindowCreatedCallback(platform::MultiWindowService& windows)
{
    windows.setWindowCreatedCallback([&windows](platform::EngineViewController& controller) {
        RegisterPlatformPlugins(*controller.engine(), windows);
    });
}

} // namespace formloom::host
