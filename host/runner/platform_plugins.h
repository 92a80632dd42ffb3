#pragma once
// The plugins the program puts on every window's engine.
namespace formloom::platform {
class Engine;
class EngineViewController;
class MultiWindowService;
} // namespace formloom::platform

namespace formloom::host {

// Registers the platform plugins on `engine`, in this order: deep-link handling, the
// multi-window service's native part, URL launching.
void RegisterPlatformPlugins(platform::Engine& engine, platform::MultiWindowService& windows);

// What `windows` runs for every window it creates: the same plugins on that window's engine.
void OnWindowCreated(platform::EngineViewController& controller, platform::MultiWindowService& windows);

// Makes `windows` call OnWindowCreated for every window it creates from now on.
void InstallWindowCreatedCallback(platform::MultiWindowService& windows);

} // namespace formloom::host
