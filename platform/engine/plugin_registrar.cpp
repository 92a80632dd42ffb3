/*
 * Passes a registrar's requests for the messenger, texture registrar and view to the engine it was
 * built with, so plugins reach these only through that engine.
 */
#include "platform/engine/plugin_registrar.h"

#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"

namespace formloom::platform {

BinaryMessenger& PluginRegistrar::messenger() const
{
    return engine_.messenger();
}

TextureRegistrar& PluginRegistrar::textureRegistrar() const
{
    return engine_.textureRegistrar();
}

QWidget* PluginRegistrar::view() const
{
    return engine_.view();
}

} // namespace formloom::platform
