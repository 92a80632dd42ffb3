#pragma once
// The plugins the program puts on every window's engine.
namespace formloom::platform {
class Engine;
class EngineViewController;
class MultiWindowService;
} // namespace formloom::platform

namespace formloom::host {

// Registers the platform plugins on `engine`: the multi-window service's native part.
void RegisterPlatformPlugins(platform::Engine& engine, platform::MultiWindowService& windows);

// Makes `windows` register the same plugins on the engine of every window it creates.
void InstallWindowCreatedCallback(platform::MultiWindowService& windows);

} // namespace formloom::host
