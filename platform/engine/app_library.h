#pragma once
// Loading the application code that every window's engine runs.
#include <QString>

namespace formloom::platform {

class Engine;

// The application's entry point, run once per window with that window's engine.
using AppEntryPoint = void (*)(Engine* engine);

// The name under which the application code exports its entry point.
inline constexpr const char kAppEntryPointSymbol[] = "formloom_app_main";

class AppLibrary {
public:
    // The entry point of the application code at `path`. The library is loaded on the first
    // request for its path and stays loaded for the life of the process, so every window
    // shares one copy of the code. Returns nullptr and sets `error` when it cannot be loaded.
    static AppEntryPoint entryPoint(const QString& path, QString* error);
};

} // namespace formloom::platform
