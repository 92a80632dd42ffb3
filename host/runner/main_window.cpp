/*
 * Creates the main window centred on the primary work area at the default size. The renderer
 * factory is set before Create, because the factory takes effect at Create. The window is then
 * marked to quit the program when destroyed. If the registry holds bounds that LoadWindowBounds
 * accepts for the current monitors, the window moves to them. Returns nullptr when Create fails.
 */
#include "host/runner/main_window.h"

#include "host/runner/screen_geometry.h"
#include "host/runner/window_bounds.h"
#include "native_map/native_map_renderer.h"

namespace formloom::host {

std::unique_ptr<EngineWindow> OpenMainWindow(const platform::EngineProject& project,
                                             platform::MultiWindowService& windows, platform::RegistryStore& registry,
                                             platform::DesktopColorScheme* colorScheme)
{
    const PixelPoint origin = CenteredOrigin(PrimaryWorkArea(), kMainWindowSize);
    auto window = std::make_unique<EngineWindow>(project, windows, registry, colorScheme);
    window->SetNativeMapRendererFactory(NativeMapRenderer::factory());
    if (!window->Create(kMainWindowTitle, origin, kMainWindowSize))
        return nullptr;
    window->SetQuitWhenDestroyed(true);
    // Stored bounds are device pixels already and are applied without scaling.
    if (const std::optional<WindowBounds> bounds = LoadWindowBounds(registry, MonitorRects())) {
        // Converts width and height to right and bottom edges: left 100 and width 800 give right
        // 900.
        const PixelRect rect{bounds->left, bounds->top, bounds->left + bounds->width, bounds->top + bounds->height};
        window->setGeometry(ToLogical(rect, ScreenNearest({rect.left, rect.top})));
    }
    return window;
}

} // namespace formloom::host
