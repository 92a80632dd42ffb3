#include "widgets/desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace formloom {

namespace {

QString filterFor(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(QLatin1Char(' '));
}

} // namespace

std::optional<QString> SystemDesktopServices::openFile(QWidget* parent, const QString& title,
                                                       const QStringList& extensions)
{
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filterFor(extensions));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QStringList SystemDesktopServices::openFiles(QWidget* parent, const QString& title, const QStringList& extensions)
{
    return QFileDialog::getOpenFileNames(parent, title, QString(), filterFor(extensions));
}

std::optional<QString> SystemDesktopServices::saveFile(QWidget* parent, const QString& title,
                                                       const QStringList& extensions, const QString& suggestedName,
                                                       const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, QString(), filterFor(extensions));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool SystemDesktopServices::openUrl(const QUrl& url)
{
    // Only fixed https pages are opened, never anything through a shell.
    if (url.scheme() != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(url);
}

std::optional<QString> ScriptedDesktopServices::openFile(QWidget*, const QString& title, const QStringList& extensions)
{
    calls.append({QStringLiteral("openFile"), title, extensions, QString()});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

QStringList ScriptedDesktopServices::openFiles(QWidget*, const QString& title, const QStringList& extensions)
{
    calls.append({QStringLiteral("openFiles"), title, extensions, QString()});
    return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
}

std::optional<QString> ScriptedDesktopServices::saveFile(QWidget*, const QString& title, const QStringList& extensions,
                                                         const QString& suggestedName, const QString&)
{
    calls.append({QStringLiteral("saveFile"), title, extensions, suggestedName});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

bool ScriptedDesktopServices::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return openUrlResult;
}

} // namespace formloom
