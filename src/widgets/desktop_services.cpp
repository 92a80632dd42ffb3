/*
 * Runs Qt's own file dialogs to open one or several files or to choose a save path, opens https
 * pages in the browser, and gives tests a scripted version that answers from queues. Each real
 * dialog call builds a QFileDialog with a filter made from the extensions and sets its mode, then
 * hands it to one shared runner that themes, sizes and runs it modally; the single-file calls keep
 * only the first chosen path. The scripted version records every dialog call in `calls` and
 * answers from the front of its queues; openFile and saveFile share `fileAnswers`, so a test must
 * queue their answers in call order.
 */
#include "widgets/desktop_services.h"

#include "app/app_theme.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace formloom {

namespace {

// Every dialog opens at this size, and the detail view's columns are then fitted inside it.
constexpr QSize kDialogSize(880, 540);

// Builds one name filter from the extensions: {"kvf", "json"} gives "*.kvf *.json".
QString filterFor(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(QLatin1Char(' '));
}

// Shows `dialog` in the theme of `parent`'s window, wide enough for every column of its
// detail view, and returns what was chosen (nothing when cancelled).
QStringList runFileDialog(QFileDialog& dialog, QWidget* parent)
{
    // The palette and the lookup of the "treeView" child below act on Qt's widget dialog, which
    // this option selects.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (parent != nullptr)
        dialog.setPalette(AppTheme::shown(parent).palette());
    dialog.resize(kDialogSize);
    // When no child has that name, the columns keep the dialog's own sizing.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The name takes what the other columns leave; they keep room for their whole texts.
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // exec blocks until the dialog closes; anything but Accepted gives an empty list, which every
    // caller reads as a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

std::optional<QString> SystemDesktopServices::openFile(QWidget* parent, const QString& title,
                                                       const QStringList& extensions, const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder, filterFor(extensions));
    // Only one path that already exists can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList chosen = runFileDialog(dialog, parent);
    if (chosen.isEmpty())
        return std::nullopt;
    // With ExistingFile there is at most one path, so the first is the answer.
    return chosen.constFirst();
}

QStringList SystemDesktopServices::openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                             const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder, filterFor(extensions));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return runFileDialog(dialog, parent);
}

std::optional<QString> SystemDesktopServices::saveFile(QWidget* parent, const QString& title,
                                                       const QStringList& extensions, const QString& suggestedName,
                                                       const QString& defaultSuffix, const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder, filterFor(extensions));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // Pre-fills the name field with `suggestedName`.
    dialog.selectFile(suggestedName);
    const QStringList chosen = runFileDialog(dialog, parent);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

bool SystemDesktopServices::openUrl(const QUrl& url)
{
    // Only fixed https pages are opened, never anything through a shell.
    if (url.scheme() != QLatin1String("https"))
        return false;
    // The result is what QDesktopServices reports for handing the URL to the desktop.
    return QDesktopServices::openUrl(url);
}

std::optional<QString> ScriptedDesktopServices::openFile(QWidget*, const QString& title, const QStringList& extensions,
                                                         const QString& startFolder)
{
    // openFile has no suggested name, so an empty one is recorded to keep every Call the same
    // shape.
    calls.append({QStringLiteral("openFile"), title, extensions, QString(), startFolder});
    // takeFirst consumes answers in order; a queued nullopt plays a cancel, and an empty queue
    // answers the same way.
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

QStringList ScriptedDesktopServices::openFiles(QWidget*, const QString& title, const QStringList& extensions,
                                               const QString& startFolder)
{
    calls.append({QStringLiteral("openFiles"), title, extensions, QString(), startFolder});
    // An empty list when nothing is queued, as from a cancelled real dialog.
    return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
}

std::optional<QString> ScriptedDesktopServices::saveFile(QWidget*, const QString& title, const QStringList& extensions,
                                                         const QString& suggestedName, const QString&,
                                                         const QString& startFolder)
{
    // The default suffix is neither recorded nor used; the answer comes from the same queue as
    // openFile's.
    calls.append({QStringLiteral("saveFile"), title, extensions, suggestedName, startFolder});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

bool ScriptedDesktopServices::openUrl(const QUrl& url)
{
    // Every URL is recorded and answered with `openUrlResult`, with no scheme check here.
    openedUrls.append(url);
    return openUrlResult;
}

} // namespace formloom
