#pragma once
// Opening the program's main window the way the program starts it.
#include "host/runner/engine_window.h"

#include <memory>

namespace formloom::host {

// Creates the main window for `project`: kMainWindowTitle, 1440 by 900 centred in the
// primary screen's work area and scaled by its screen's DPI, then moved to the stored
// bounds when they are valid. It ends the event loop when destroyed and shows itself at
// its engine's first frame. Returns nullptr when the window or its engine cannot be
// created. `windows`, `registry` and `colorScheme` must outlive the window.
std::unique_ptr<EngineWindow> OpenMainWindow(const platform::EngineProject& project,
                                             platform::MultiWindowService& windows, platform::RegistryStore& registry,
                                             platform::DesktopColorScheme* colorScheme);

} // namespace formloom::host
