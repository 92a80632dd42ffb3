/*
 * Wraps another DesktopServices so that each file dialog gets a start folder chosen by
 * FileDialogFolders. The call is then passed to the inner dialog, and the chosen path is recorded
 * under a key built from the extensions. openUrl is passed straight through unchanged.
 */
#include "widgets/remembering_file_dialogs.h"

namespace formloom {

namespace {

// The kind of file a dialog asks for: its extensions ("kvf", "shp").
QString kindOf(const QStringList& extensions)
{
    // For example, {"kvf", "shp"} gives "kvf_shp"; the same extensions in another order give a
    // different key.
    return extensions.join(QLatin1Char('_'));
}

} // namespace

RememberingFileDialogs::RememberingFileDialogs(std::shared_ptr<DesktopServices> inner, FileDialogFolders folders,
                                               std::function<std::optional<QString>()> currentFile)
    : inner_(std::move(inner)), folders_(std::move(folders)), currentFile_(std::move(currentFile))
{}

QString RememberingFileDialogs::startFor(const QStringList& extensions, const QString& given) const
{
    // A non-empty folder from the caller bypasses the stored folders entirely.
    if (!given.isEmpty())
        return given;
    // When no currentFile_ function was given, no current file is passed.
    return folders_.startFolder(kindOf(extensions), currentFile_ ? currentFile_() : std::nullopt);
}

std::optional<QString> RememberingFileDialogs::openFile(QWidget* parent, const QString& title,
                                                        const QStringList& extensions, const QString& startFolder)
{
    std::optional<QString> chosen = inner_->openFile(parent, title, extensions, startFor(extensions, startFolder));
    // A cancelled dialog returns nullopt and records nothing.
    if (chosen)
        folders_.remember(kindOf(extensions), *chosen);
    return chosen;
}

QStringList RememberingFileDialogs::openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                              const QString& startFolder)
{
    QStringList chosen = inner_->openFiles(parent, title, extensions, startFor(extensions, startFolder));
    // When several files are chosen, only the first is recorded for the kind.
    if (!chosen.isEmpty())
        folders_.remember(kindOf(extensions), chosen.constFirst());
    return chosen;
}

std::optional<QString> RememberingFileDialogs::saveFile(QWidget* parent, const QString& title,
                                                        const QStringList& extensions, const QString& suggestedName,
                                                        const QString& defaultSuffix, const QString& startFolder)
{
    std::optional<QString> chosen =
        inner_->saveFile(parent, title, extensions, suggestedName, defaultSuffix, startFor(extensions, startFolder));
    if (chosen)
        folders_.remember(kindOf(extensions), *chosen);
    return chosen;
}

} // namespace formloom
