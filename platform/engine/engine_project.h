#pragma once
// What an engine is built from: where the application's assets and code are, and the
// arguments handed to it.
#include <QString>

#include <string>
#include <vector>

namespace formloom::platform {

struct EngineProject {
    QString assetsPath;
    // Unicode data for engines that need their own; this engine uses the toolkit's and only
    // carries the path along.
    QString icuDataPath;
    // The application code: a shared library exporting the entry point (app_library.h).
    QString appCodePath;
    // The program's command-line arguments after its name, as UTF-8.
    std::vector<std::string> arguments;

    // The project of a bundle's data folder: "assets", "icudtl.dat" and "app.so" inside it.
    static EngineProject fromDataFolder(const QString& dataFolder);
};

} // namespace formloom::platform
