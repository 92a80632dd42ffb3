#pragma once
// The deep-link handling and URL-launching plugins that every window's engine carries.
// Neither keeps a channel, as the application asks them for nothing: links that start the
// program arrive as its command-line arguments, which the program hands to the engine,
// and the application opens web pages through the desktop's services itself.
#include <QString>

namespace formloom::platform {

class PluginRegistrar;

class DeepLinkPlugin {
public:
    // The name the plugin is registered under.
    static inline const QString kPluginName = QStringLiteral("DeepLinkPlugin");

    // Puts the plugin on the registrar's engine, where it lives as long as the engine.
    static void registerWithRegistrar(PluginRegistrar& registrar);
};

class UrlLauncherPlugin {
public:
    // The name the plugin is registered under.
    static inline const QString kPluginName = QStringLiteral("UrlLauncherPlugin");

    // Puts the plugin on the registrar's engine, where it lives as long as the engine.
    static void registerWithRegistrar(PluginRegistrar& registrar);
};

} // namespace formloom::platform
