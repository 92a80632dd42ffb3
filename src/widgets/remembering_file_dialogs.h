#pragma once
// Desktop services whose file dialogs start where the user is likely to want them: in the
// folder of the template being edited, else where a file of the same kind was last chosen,
// else in the home folder. Each answer is remembered for its kind; pages go straight through.
#include "services/file_dialog_folders.h"
#include "widgets/desktop_services.h"

#include <functional>
#include <memory>

namespace formloom {

class RememberingFileDialogs final : public DesktopServices {
public:
    // Dialogs of `inner`, with folders kept by `folders`; `currentFile` tells the file of the
    // template being edited, when there is one.
    RememberingFileDialogs(std::shared_ptr<DesktopServices> inner, FileDialogFolders folders,
                           std::function<std::optional<QString>()> currentFile);

    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                    const QString& startFolder = QString()) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                          const QString& startFolder = QString()) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QStringList& extensions,
                                    const QString& suggestedName, const QString& defaultSuffix,
                                    const QString& startFolder = QString()) override;
    bool openUrl(const QUrl& url) override { return inner_->openUrl(url); }

private:
    // A start folder given by the caller wins; otherwise the one for `extensions`.
    QString startFor(const QStringList& extensions, const QString& given) const;

    std::shared_ptr<DesktopServices> inner_;
    FileDialogFolders folders_;
    std::function<std::optional<QString>()> currentFile_;
};

} // namespace formloom
