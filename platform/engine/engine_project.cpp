/*
 * Builds a project from fixed names inside the given folder, joined with '/'; its argument list
 * stays empty.
 */
#include "platform/engine/engine_project.h"

namespace formloom::platform {

EngineProject EngineProject::fromDataFolder(const QString& dataFolder)
{
    EngineProject project;
    project.assetsPath = dataFolder + QStringLiteral("/assets");
    project.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
    project.appCodePath = dataFolder + QStringLiteral("/app.so");
    return project;
}

} // namespace formloom::platform
