/*
 * Tests the designer's modal dialogs and snack-bar notices. For dialogs: dismissal by Escape or an
 * outside press, Enter running the main action, the main action's filled style and button padding
 * under both themes, and text shown literally. For notices: a new one replaces the old and then
 * times out, and a notice stays undimmed when a dialog opens over the screen. Buttons and labels
 * are found by their exact text among a widget's descendants.
 */
#include "screens/designer/designer_test_support.h"
#include "widgets/app_button.h"
#include "widgets/modal_dialog.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// This returns the first AppButton under `root`, at any depth, whose text matches exactly. It
// returns nullptr when none does.
AppButton* buttonNamed(QWidget* root, const QString& text)
{
    for (auto* button : root->findChildren<AppButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST(ModalDialog, DismissibleClosesOnEscapeAndOutsideClickNonDismissibleDoesNot)
{
    QWidget screen;
    screen.resize(800, 600);
    screen.show();

    int closed = 0;
    QPointer<ModalDialog> dialog = ModalDialog::showMessage(&screen, QStringLiteral("Unable to open template"),
                                                            QStringLiteral("The file is gone."));
    // The callback is set after showMessage has already opened the dialog, and it still runs when
    // the dialog closes.
    dialog->setOnClosed([&] { ++closed; });
    EXPECT_EQ(dialog->title(), QStringLiteral("Unable to open template"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);

    // The third argument is false, which makes this dialog ignore Escape and outside presses, as
    // the checks below show.
    QPointer<ModalDialog> fixed = new ModalDialog(&screen, QStringLiteral("Working"), false);
    fixed->addButton(QStringLiteral("Done"));
    fixed->open();
    QTest::keyClick(fixed, Qt::Key_Escape);
    // Point (5, 5) of the dialog widget counts as outside its content. It closes the dismissible
    // dialog further down but not this one.
    QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(5, 5));
    // The QPointer is still set, so the ignored keys and press did not delete the dialog.
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->isVisible());
    // A button added without a callback still closes the dialog when clicked.
    buttonNamed(fixed, QStringLiteral("Done"))->click();
    EXPECT_FALSE(fixed->isVisible());

    QPointer<ModalDialog> outside = ModalDialog::showMessage(&screen, QStringLiteral("T"), QStringLiteral("M"));
    bool closedOutside = false;
    outside->setOnClosed([&] { closedOutside = true; });
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(closedOutside);
}

TEST(ModalDialog, EnterRunsTheMainActionFromAFieldAndAFocusedButtonItself)
{
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    QApplication::setActiveWindow(&screen);
    QStringList answers;
    // Each call builds a fresh dismissible dialog. "Discard changes" is marked as the main action,
    // and the field has focus when the dialog opens.
    auto ask = [&] {
        auto* dialog = new ModalDialog(&screen, QStringLiteral("Unsaved changes"), true);
        auto* field = new QLineEdit();
        dialog->setContent(field);
        dialog->addButton(QStringLiteral("Cancel"), [&] { answers << QStringLiteral("cancel"); });
        dialog->addButton(
            QStringLiteral("Discard changes"), [&] { answers << QStringLiteral("discard"); }, true);
        dialog->open();
        field->setFocus();
        return QPointer<ModalDialog>(dialog);
    };

    QPointer<ModalDialog> dialog = ask();
    QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(answers, QStringList{QStringLiteral("discard")});
    // The dialog may already be deleted after closing, so the pointer is tested before isVisible
    // is called.
    EXPECT_FALSE(dialog && dialog->isVisible());

    dialog = ask();
    buttonNamed(dialog, QStringLiteral("Cancel"))->setFocus();
    // Enter on a focused button runs that button, not the main action, so "cancel" is appended
    // after "discard".
    QTest::keyClick(buttonNamed(dialog, QStringLiteral("Cancel")), Qt::Key_Enter);
    EXPECT_EQ(answers, (QStringList{QStringLiteral("discard"), QStringLiteral("cancel")}));

    // A disabled main action is not run by Enter.
    dialog = ask();
    buttonNamed(dialog, QStringLiteral("Discard changes"))->setEnabled(false);
    QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // The count stays at 2, so the disabled main action ran nothing and the dialog stayed open.
    EXPECT_EQ(answers.size(), 2);
}

TEST(ModalDialog, TheMainActionIsFilledAndEveryLabelKeepsClearOfItsButtonsEdge)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        auto root = test::themedRoot(brightness);
        auto* screen = new QWidget();
        test::showIn(*root, screen, QSize(800, 500));
        auto* dialog = new ModalDialog(screen, QStringLiteral("Unsaved changes"), true);
        dialog->setMessage(QStringLiteral("The current template has unsaved changes. Continue and discard them?"));
        dialog->addButton(QStringLiteral("Cancel"));
        dialog->addButton(QStringLiteral("Discard changes"), {}, true);
        dialog->open();
        QApplication::processEvents();

        AppButton* cancel = buttonNamed(dialog, QStringLiteral("Cancel"));
        AppButton* discard = buttonNamed(dialog, QStringLiteral("Discard changes"));
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(discard, nullptr);
        // The plain button uses the text style and the main action uses the filled style.
        EXPECT_EQ(cancel->buttonStyle(), AppButton::Style::text);
        EXPECT_EQ(discard->buttonStyle(), AppButton::Style::filled);
        for (AppButton* button : {cancel, discard}) {
            const int label = button->fontMetrics().horizontalAdvance(button->text());
            // Each button must leave at least 24 pixels between its label's advance and its width.
            // It must also be at least 36 pixels high.
            EXPECT_GE(button->width() - label, 24) << button->text().toStdString();
            EXPECT_GE(button->height(), 36);
        }
        // The filled face carries the theme's primary colour, the text button none.
        const AppTheme& theme = AppTheme::of(screen);
        const QImage face = discard->grab().toImage();
        // The filled button's face is sampled 6 pixels in at mid-height and must be exactly the
        // theme's primary colour.
        EXPECT_EQ(face.pixelColor(6, face.height() / 2), theme.scheme.primary);
        const QImage plain = cancel->grab().toImage();
        EXPECT_NE(plain.pixelColor(4, plain.height() / 2), theme.scheme.primary);
        const QString name = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
        screen->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/dialog_buttons_") + name + QStringLiteral(".png"));
    }
}

TEST(SnackBarHost, ANewMessageReplacesTheShownOne)
{
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    SnackBarHost snackBar(&screen);
    snackBar.showMessage(QStringLiteral("Conversion complete."));
    snackBar.showMessage(QStringLiteral("Template saved."), 50);
    EXPECT_EQ(snackBar.currentMessage(), QStringLiteral("Template saved."));
    // The bar must sit inside the screen, with its bottom above the screen's height.
    EXPECT_LT(snackBar.geometry().bottom(), screen.height());
    // The wait lasts at most 200 × 10 ms. The replacing message, shown with 50, must be gone
    // within that time, and the current message then reads as empty.
    for (int i = 0; i < 200 && snackBar.isShowingMessage(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(snackBar.isShowingMessage());
    EXPECT_TRUE(snackBar.currentMessage().isEmpty());
}

TEST(ModalDialog, TitleMessageTextLabelsAndSnackBarsShowTheirTextsAsWritten)
{
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    // Every string here contains markup tags. Each label must use PlainText, so the tags show as
    // written rather than being rendered.
    const QString title = QStringLiteral("Layer Information — <b>Bold</b> roads");
    const QString message = QStringLiteral("Could not save \"<i>x</i>.kvx\": No such file or directory.");
    const QString content = QStringLiteral("Source: /data/<u>survey</u>/roads.kvx");
    ModalDialog* dialog = ModalDialog::showMessage(&screen, title, message);
    dialog->setContent(ModalDialog::textLabel(content, nullptr));
    SnackBarHost snackBar(&screen);
    const QString notice = QStringLiteral("Layer “<b>Bold</b> roads” has an invalid label field.");
    snackBar.showMessage(notice);
    QApplication::processEvents();

    // The label is found by exact text, so a label showing rich text or a changed string is not
    // found.
    auto labelReading = [](const QWidget* root, const QString& text) -> QLabel* {
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    const struct {
        const QWidget* root;
        QString text;
    } cases[] = {{dialog, title}, {dialog, message}, {dialog, content}, {&snackBar, notice}};
    for (const auto& c : cases) {
        const QLabel* label = labelReading(c.root, c.text);
        ASSERT_NE(label, nullptr) << c.text.toStdString();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.text.toStdString();
        EXPECT_TRUE(label->isVisible()) << c.text.toStdString();
    }
    EXPECT_EQ(dialog->title(), title);
    EXPECT_EQ(dialog->message(), message);
    EXPECT_EQ(snackBar.currentMessage(), notice);
}

TEST(ModalDialog, ANoticeShownWithTheDialogStaysAboveItsBackdrop)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        auto root = test::themedRoot(brightness);
        auto* screen = new QWidget();
        test::showIn(*root, screen, QSize(900, 640));
        auto* notices = new SnackBarHost(screen);
        notices->showMessage(QStringLiteral("Conversion complete."));
        QApplication::processEvents();
        const QPoint at = notices->mapTo(root.get(), notices->rect().center());
        const QImage before = root->grab().toImage();
        // The dialog that follows the notice, as a finished conversion opens it.
        ModalDialog::showMessage(screen, QStringLiteral("KVX Created Successfully"), QStringLiteral("Saved."));
        QApplication::processEvents();
        const QImage after = root->grab().toImage();
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        test::savePicture(*root, QStringLiteral("notice_over_dialog_") + theme);
        // Not dimmed: the notice's pixels (inside its rounded corners) are as they were
        // before the backdrop came.
        const QRect box = QRect(notices->mapTo(root.get(), QPoint(0, 0)), notices->size()).adjusted(8, 8, -8, -8);
        int changed = 0;
        for (int y = box.top(); y <= box.bottom(); y += 2)
            for (int x = box.left(); x <= box.right(); x += 2)
                changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(changed, 0) << theme.toStdString() << " at " << at.x() << "," << at.y();
    }
}
