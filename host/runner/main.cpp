// LumecartaOneFormloom: builds the engine project from the program's "data" folder, opens
// the main window and runs until that window is gone. Exit code 1 when the window or its
// engine cannot be created, else 0.
//
// The program writes to the standard streams it inherits from whoever started it; there
// is no console of its own to open.
#include "host/runner/main_window.h"
#include "host/runner/utils.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/registry/registry_store.h"
#include "platform/windows/multi_window_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace formloom;
    // Taken before the toolkit removes the options it knows from argv.
    std::vector<std::string> arguments = host::CommandLineArgumentsAsUtf8(argc, argv);
    [[maybe_unused]] const host::ComScope comScope;
    // Before the toolkit looks for it, so it neither warns nor falls back to a shared folder.
    host::EnsurePrivateRuntimeFolder();

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumecarta One"));
    QCoreApplication::setApplicationName(QStringLiteral("LumecartaOneFormloom"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0+1"));
    // The main window's destruction ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // One control style for every window; each window's theme sets its own palette.
    QApplication::setStyle(QStringLiteral("Fusion"));

    platform::EngineProject project =
        platform::EngineProject::fromDataFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    project.arguments = std::move(arguments);

    platform::MultiWindowService windows(project);
    platform::RegistryStore registry;
    platform::PortalColorScheme colorScheme;
    const std::unique_ptr<host::EngineWindow> window = host::OpenMainWindow(project, windows, registry, &colorScheme);
    if (!window)
        return 1;
    application.exec();
    return 0;
}
