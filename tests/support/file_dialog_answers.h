#pragma once
// Answers the program's real file dialogs as a person does, through their windows: once a
// file dialog shows, the path is typed into its file name field and Enter pressed (a
// completion list that opened meanwhile is closed first). The dialogs run their own event
// loop inside the click that opened them, so the answers are queued before that click and
// given from a timer.
#include "support/window_input.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace formloom::test {

class FileDialogAnswers : public QObject {
public:
    FileDialogAnswers()
    {
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, [this] { answerShownDialog(); });
        timer_.start();
    }

    // The next file dialog to show gets `path` typed into it.
    void enqueue(const QString& path) { paths_ << path; }
    // How many queued answers have not been given yet.
    qsizetype pending() const { return paths_.size(); }
    // The titles of the dialogs answered, in order.
    const QStringList& answeredTitles() const { return titles_; }

private:
    void answerShownDialog()
    {
        if (answering_ || paths_.isEmpty())
            return;
        QFileDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible() && d->windowHandle() &&
                                                           d->windowHandle()->isExposed() && d != lastAnswered_)
                dialog = d;
        }
        if (dialog == nullptr)
            return;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field == nullptr || !field->isVisible())
            return;
        answering_ = true;
        lastAnswered_ = dialog;
        titles_ << dialog->windowTitle();
        const QString path = paths_.takeFirst();
        clickOn(field);
        keyClick(field, Qt::Key_A, Qt::ControlModifier);
        typeText(field, path);
        if (QApplication::activePopupWidget() != nullptr)
            keyClick(field, Qt::Key_Escape); // the completion list, not the dialog
        keyClick(field, Qt::Key_Return);
        answering_ = false;
    }

    QTimer timer_;
    QStringList paths_;
    QStringList titles_;
    QPointer<QFileDialog> lastAnswered_;
    bool answering_ = false;
};

} // namespace formloom::test
