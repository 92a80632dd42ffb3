#include "platform/engine/app_library.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace formloom::platform {

namespace {

struct LoadedLibraries {
    std::mutex mutex;
    std::map<QString, AppEntryPoint> entries;
};

// Process-wide by nature: the dynamic loader's own state is, and a second load of the same
// code must not happen.
LoadedLibraries& loadedLibraries()
{
    static LoadedLibraries libraries;
    return libraries;
}

} // namespace

AppEntryPoint AppLibrary::entryPoint(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error)
            *error = QStringLiteral("The application code %1 does not exist.").arg(path);
        return nullptr;
    }
    const QString key = info.canonicalFilePath();
    LoadedLibraries& libraries = loadedLibraries();
    std::lock_guard lock(libraries.mutex);
    const auto found = libraries.entries.find(key);
    if (found != libraries.entries.end())
        return found->second;

    // Never closed: windows created later run the same code, and code of a closed library
    // could still be referenced by the toolkit.
    void* handle = dlopen(key.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QStringLiteral("The application code %1 cannot be loaded: %2")
                         .arg(path, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntryPoint>(dlsym(handle, kAppEntryPointSymbol));
    if (!entry) {
        if (error)
            *error = QStringLiteral("The application code %1 has no entry point %2.")
                         .arg(path, QString::fromLatin1(kAppEntryPointSymbol));
        dlclose(handle);
        return nullptr;
    }
    libraries.entries.emplace(key, entry);
    return entry;
}

} // namespace formloom::platform
