#pragma once
// The plugins the program puts on every window's engine: the three platform plugins and,
// right after them, the native map plugin.
#include "native_map/native_map_renderer_interface.h"

namespace formloom::platform {
class Engine;
class EngineViewController;
class MultiWindowService;
} // namespace formloom::platform

namespace formloom::host {

// Registers the platform plugins on `engine`, in this order: deep-link handling, the
// multi-window service's native part, URL launching.
void RegisterPlatformPlugins(platform::Engine& engine, platform::MultiWindowService& windows);

// What `windows` runs for every window it creates: the platform plugins and then the native
// map plugin, with a renderer from `makeRenderer` (none when it is empty), on that window's
// engine.
void OnWindowCreated(platform::EngineViewController& controller, platform::MultiWindowService& windows,
                     const NativeMapRendererFactory& makeRenderer);

// Makes `windows` call OnWindowCreated for every window it creates from now on.
void InstallWindowCreatedCallback(platform::MultiWindowService& windows, NativeMapRendererFactory makeRenderer);

} // namespace formloom::host
