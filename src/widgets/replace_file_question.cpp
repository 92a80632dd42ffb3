/*
 * Asks in an in-window dialog before a save writes over an existing file other than the one the
 * save dialog returned. The answer goes to a callback once the dialog has closed.
 */
#include "widgets/replace_file_question.h"

#include "widgets/modal_dialog.h"

#include <QFileInfo>
#include <QLabel>

#include <memory>

namespace formloom {

void confirmReplacingFile(QWidget* screen, const QString& chosenPath, const QString& finalPath,
                          std::function<void(bool)> then)
{
    if (finalPath == chosenPath || !QFileInfo::exists(finalPath)) {
        then(true);
        return;
    }
    auto* dialog = new ModalDialog(screen, QString(), true);
    // The file name is the person's own text: the dialog's labels show it as it is.
    QLabel* question = ModalDialog::textLabel(
        QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?").arg(QFileInfo(finalPath).fileName()),
        nullptr);
    question->setObjectName(QStringLiteral("replaceFileQuestion"));
    dialog->setContent(question);
    // Both lambdas share this flag: Replace sets it and the close handler reads it, so any other
    // way of closing leaves it false.
    auto replace = std::make_shared<bool>(false);
    dialog->addButton(QStringLiteral("Cancel"));
    dialog->addButton(
        QStringLiteral("Replace"), [replace] { *replace = true; }, true);
    dialog->setOnClosed([replace, then = std::move(then)] { then(*replace); });
    dialog->open();
}

} // namespace formloom
