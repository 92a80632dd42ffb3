#include "platform/plugins/desktop_plugins.h"

#include "platform/engine/plugin_registrar.h"

#include <memory>

namespace formloom::platform {

namespace {

// What each of the plugins leaves on its engine: it answers nothing.
class ChannelFreePlugin final : public Plugin {};

} // namespace

void DeepLinkPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    registrar.addPlugin(std::make_unique<ChannelFreePlugin>());
}

void UrlLauncherPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    registrar.addPlugin(std::make_unique<ChannelFreePlugin>());
}

} // namespace formloom::platform
