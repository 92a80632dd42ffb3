#pragma once
// The commands the home view's sidebar, cards, recent list and links run; the home shell
// carries them out.
#include <QString>
#include <QUrl>

#include <optional>

namespace formloom {

class HomeCommands {
public:
    virtual ~HomeCommands() = default;

    // Asks for a new template and shows it in the designer.
    virtual void createTemplate() = 0;
    // Opens a template file (asking for one without `path`) and shows it in the designer.
    virtual void openTemplate(const std::optional<QString>& path) = 0;
    // Converts a shapefile into a map package.
    virtual void convertShapefileToKvx() = 0;
    // Shows the plain Data Viewer window, creating it when there is none.
    virtual void openDataViewerWindow() = 0;
    // Shows the settings dialog.
    virtual void openSettings() = 0;
    // Forgets `path` in the recent list, then reloads it.
    virtual void removeRecent(const QString& path) = 0;
    // Opens a web page, telling the user when that fails.
    virtual void openWebPage(const QUrl& url) = 0;
};

} // namespace formloom
