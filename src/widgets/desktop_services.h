#pragma once
// The desktop services that screens call for files and web pages, behind one seam so tests
// can answer the dialogs and record the pages opened.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace formloom {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Asks for one existing file; `extensions` without dots ("kvf", "json"). Empty when cancelled.
    // Every dialog starts in `startFolder` (the working folder when empty).
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                            const QString& startFolder = QString()) = 0;
    // Asks for several existing files. Empty list when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                  const QString& startFolder = QString()) = 0;
    // Asks for a path to save to, suggesting `suggestedName`. The answer is the path as the
    // user gave it; `defaultSuffix` (without dot) is what the caller will append, so the
    // dialog's own overwrite question covers the final name.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                            const QString& suggestedName, const QString& defaultSuffix,
                                            const QString& startFolder = QString()) = 0;
    // Opens a web page in the desktop's browser; false when that failed.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The real dialogs and browser (QDesktopServices). The dialogs are Qt's own QFileDialog
// rather than the desktop's, so they take the theme of the window they open over.
class SystemDesktopServices final : public DesktopServices {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                    const QString& startFolder = QString()) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                          const QString& startFolder = QString()) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                    const QString& suggestedName, const QString& defaultSuffix,
                                    const QString& startFolder = QString()) override;
    bool openUrl(const QUrl& url) override;
};

// Scripted answers for tests: each dialog call takes the next queued answer (nothing when
// none is queued) and is recorded; opened pages are recorded and answer `openUrlResult`.
class ScriptedDesktopServices final : public DesktopServices {
public:
    struct Call {
        QString kind; // "openFile", "openFiles", "saveFile"
        QString title;
        QStringList extensions;
        QString suggestedName;
        QString startFolder;
    };

    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                    const QString& startFolder = QString()) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                          const QString& startFolder = QString()) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                    const QString& suggestedName, const QString& defaultSuffix,
                                    const QString& startFolder = QString()) override;
    bool openUrl(const QUrl& url) override;

    QList<std::optional<QString>> fileAnswers;
    QList<QStringList> filesAnswers;
    QList<Call> calls;
    QList<QUrl> openedUrls;
    bool openUrlResult = true;
};

} // namespace formloom
