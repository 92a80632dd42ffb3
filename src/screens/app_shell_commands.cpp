// The home shell's commands: new and open template, shapefile conversion, the Data Viewer
// windows and the settings dialog. Until their dialogs are in place they do nothing.
#include "screens/app_shell_screen.h"

namespace formloom {

void AppShellScreen::createTemplate() {}

void AppShellScreen::openTemplate(const std::optional<QString>&) {}

void AppShellScreen::convertShapefileToKvx() {}

void AppShellScreen::openDataViewerWindow() {}

void AppShellScreen::openSettings() {}

} // namespace formloom
