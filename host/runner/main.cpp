// LumecartaOneFormloom: builds the engine project from the program's "data" folder, opens
// the main window and runs until that window is gone.
#include "host/runner/engine_window.h"
#include "host/runner/utils.h"
#include "platform/widgets/windows/multi_window_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace formloom;
    // Taken before the toolkit removes the options it knows from argv.
    std::vector<std::string> arguments = host::CommandLineArgumentsAsUtf8(argc, argv);

    QApplication application(argc, argv);
    // The main window's destruction ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // One control style for every window; each window's theme sets its own palette.
    QApplication::setStyle(QStringLiteral("Fusion"));

    platform::EngineProject project =
        platform::EngineProject::fromDataFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    project.arguments = std::move(arguments);

    platform::MultiWindowService windows(project);
    host::EngineWindow window(project, windows);
    if (!window.Create(QStringLiteral("Lumecarta One - Formloom"), QSize(1440, 900)))
        return 1;
    window.SetQuitWhenDestroyed(true);
    application.exec();
    return 0;
}
