#pragma once
// Where a file dialog starts: the folder of the template being edited, else the folder last
// used for that kind of file (remembered in the settings store, one entry per kind), else
// the home folder. A folder that no longer exists is passed over.
#include <QString>

#include <memory>
#include <optional>

namespace formloom {

namespace platform {
class SettingsStore;
} // namespace platform

class FileDialogFolders {
public:
    // Folders kept in `store`; `homeFolder` is the last resort.
    FileDialogFolders(std::shared_ptr<platform::SettingsStore> store, QString homeFolder);

    // The folder a dialog for files of `kind` ("kvf", "shp") starts in, given the file of the
    // template being edited, if any.
    QString startFolder(const QString& kind, const std::optional<QString>& currentFile) const;
    // Remembers the folder of `chosenPath` as the last one used for `kind`. A store that
    // cannot be written forgets it.
    void remember(const QString& kind, const QString& chosenPath);

    // The settings entry of `kind`.
    static QString settingsKey(const QString& kind);

private:
    std::shared_ptr<platform::SettingsStore> store_;
    QString homeFolder_;
};

} // namespace formloom
