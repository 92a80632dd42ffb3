/*
 * The start folder is chosen in order: the folder of the current file, then the folder remembered
 * for the kind, then the home folder. Each candidate must name an existing directory. The settings
 * store is optional, and any exception it throws on reading or writing is swallowed, so a failing
 * store acts as an empty one.
 */
#include "services/file_dialog_folders.h"

#include "platform/settings/settings_store.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace formloom {

namespace {

// An empty text or a path that is not an existing directory gives nothing, so the caller moves on
// to its next choice.
std::optional<QString> existingFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

} // namespace

FileDialogFolders::FileDialogFolders(std::shared_ptr<platform::SettingsStore> store, QString homeFolder)
    : store_(std::move(store)), homeFolder_(std::move(homeFolder))
{}

QString FileDialogFolders::settingsKey(const QString& kind)
{
    return QStringLiteral("last_folder_") + kind;
}

QString FileDialogFolders::startFolder(const QString& kind, const std::optional<QString>& currentFile) const
{
    if (currentFile && !currentFile->isEmpty()) {
        if (const auto folder = existingFolder(QFileInfo(*currentFile).absolutePath()))
            return *folder;
    }
    if (store_) {
        try {
            if (const auto remembered = store_->string(settingsKey(kind)))
                if (const auto folder = existingFolder(*remembered))
                    return *folder;
        } catch (const std::exception&) {
            // An unreadable store remembers nothing.
        }
    }
    return homeFolder_;
}

void FileDialogFolders::remember(const QString& kind, const QString& chosenPath)
{
    if (!store_ || chosenPath.isEmpty())
        return;
    try {
        // The folder holding the chosen file is stored, made absolute and cleaned, not the file's
        // path.
        store_->setString(settingsKey(kind), QDir::cleanPath(QFileInfo(chosenPath).absolutePath()));
    } catch (const std::exception&) {
        // Not worth a message: the next dialog starts elsewhere.
    }
}

} // namespace formloom
