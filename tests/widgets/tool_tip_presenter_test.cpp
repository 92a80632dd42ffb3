/*
 * Tests the tooltip presenter. A bubble shows after a 350 ms wait, in the theme's box under the
 * button, and hides after 4000 ms. Leaving, pressing, moving to another button and changing the
 * tooltip text each change what shows. Dialogs and other windows taking focus clear the bubble.
 * The bubble is drawn inside its own window. ToolTipScene builds a themed root whose presenter
 * uses manual timers, so each test fires every delay by hand and can read it from delayMs. Events
 * are either sent straight to the buttons or delivered as pointer moves through the window.
 */
#include "screens/designer/designer_test_support.h"
#include "support/manual_timer.h"
#include "support/window_input.h"
#include "widgets/app_button.h"
#include "widgets/modal_dialog.h"
#include "widgets/tool_tip_bubble.h"
#include "widgets/tool_tip_presenter.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A themed window with two icon buttons, its tooltips on timers fired by hand.
struct ToolTipScene {
    explicit ToolTipScene(Brightness brightness) : root(test::themedRoot(brightness))
    {
        // The manual timers are installed before anything is shown, so every timer the presenter
        // starts can be fired by the test.
        root->toolTips().setTimerFactory(timers.factory());
        pane = new QWidget();
        auto* row = new QHBoxLayout(pane);
        home = new AppButton(QStringLiteral("Home"), Icon::home, AppButton::Style::icon);
        reset = new AppButton(QStringLiteral("Reset test values"), Icon::trash, AppButton::Style::icon);
        // The spacing leaves the pane's point (1, 1) clear of both buttons, which hoverUntilShown
        // relies on.
        row->addSpacing(100);
        row->addWidget(home);
        row->addWidget(reset);
        row->addStretch(1);
        test::showIn(*root, pane, QSize(400, 200));
    }
    static void send(QWidget* widget, QEvent::Type type)
    {
        // Enter needs a QEnterEvent carrying the point (4, 4) in widget, window and screen
        // coordinates; the other event types carry no data.
        if (type == QEvent::Enter) {
            QEnterEvent enter(QPointF(4, 4), widget->mapTo(widget->window(), QPointF(4, 4)),
                              widget->mapToGlobal(QPointF(4, 4)));
            QApplication::sendEvent(widget, &enter);
        } else {
            QEvent event(type);
            QApplication::sendEvent(widget, &event);
        }
    }
    const ToolTipBubble* bubble() const { return root->toolTips().shownBubble(); }

    // Rests the pointer on `button`, through the window, until its tooltip shows.
    const ToolTipBubble* hoverUntilShown(const AppButton* button)
    {
        // From a spot of its own first: the pointer may rest where a window before this one left it.
        test::moveOver(pane, QPoint(1, 1));
        test::moveOver(button);
        // Only the 350 ms show wait is fired. If nothing or some other timer is pending, this
        // returns whatever bubble shows, which may be null.
        if (timers.pending() != nullptr && timers.pending()->delayMs == 350)
            timers.pending()->fire();
        return bubble();
    }

    test::ManualTimers timers;
    std::unique_ptr<LumecartaOneFormloomApp> root;
    QWidget* pane = nullptr;
    AppButton* home;
    AppButton* reset;
};

} // namespace

TEST(ToolTipPresenter, ShowsAfterTheWaitForTheShowTimeInTheThemesBox)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ToolTipScene scene(brightness);
        ToolTipScene::send(scene.home, QEvent::Enter);
        ASSERT_NE(scene.timers.pending(), nullptr);
        EXPECT_EQ(scene.timers.pending()->delayMs, 350);
        EXPECT_EQ(scene.bubble(), nullptr);
        scene.timers.pending()->fire();

        const ToolTipBubble* bubble = scene.bubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->text(), QStringLiteral("Home"));
        // Dividing by 0.75 turns points into pixels (1 px = 0.75 pt), so the font must be 12.5 px,
        // which is 9.375 pt.
        EXPECT_NEAR(bubble->font().pointSizeF() / 0.75, 12.5, 0.01);
        const QSize text = QFontMetrics(bubble->font()).boundingRect(QRect(0, 0, 1000, 100), 0, bubble->text()).size();
        // The bubble pads its text by 10 px on each side horizontally and 6 px vertically.
        EXPECT_EQ(bubble->width(), text.width() + 20);
        EXPECT_EQ(bubble->height(), text.height() + 12);
        // Under the button, centred on it.
        const QRect button(scene.home->mapToGlobal(QPoint(0, 0)), scene.home->size());
        const QRect shown(bubble->mapToGlobal(QPoint(0, 0)), bubble->size());
        EXPECT_GT(shown.top(), button.center().y());
        EXPECT_NEAR(shown.center().x(), button.center().x(), 1);

        const QImage image = const_cast<ToolTipBubble*>(bubble)->grab().toImage();
        const QColor background = brightness == Brightness::dark ? QColor(0xFF2A322D) : QColor(0xFF262B27);
        EXPECT_EQ(image.pixelColor(3, image.height() / 2), background);
        EXPECT_EQ(image.pixelColor(image.width() / 2, 1), background);
        // The rounded corner leaves the very corner to what lies behind the bubble.
        EXPECT_NE(image.pixelColor(0, 0).rgb(), background.rgb());
        bool white = false;
        // The interior inside that padding is scanned for at least one white pixel of text.
        for (int x = 10; x < image.width() - 10 && !white; ++x)
            for (int y = 6; y < image.height() - 6 && !white; ++y)
                white = image.pixelColor(x, y) == QColor(Qt::white);
        EXPECT_TRUE(white);
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
        image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/tooltip_") +
                   (brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                   QStringLiteral(".png"));

        ASSERT_NE(scene.timers.pending(), nullptr);
        // Showing starts a 4000 ms timer, and firing it hides the bubble.
        EXPECT_EQ(scene.timers.pending()->delayMs, 4000);
        scene.timers.pending()->fire();
        EXPECT_EQ(scene.bubble(), nullptr);
    }
}

TEST(ToolTipPresenter, LeavingPressingAndMovingOnChangeWhatShows)
{
    ToolTipScene scene(Brightness::light);
    // Leaving before the wait is over shows nothing.
    ToolTipScene::send(scene.home, QEvent::Enter);
    ToolTipScene::send(scene.home, QEvent::Leave);
    // Leaving during the wait cancels the show timer, so none remains.
    EXPECT_EQ(scene.timers.pendingCount(), 0);

    // Moving on while one shows switches at once.
    ToolTipScene::send(scene.home, QEvent::Enter);
    scene.timers.pending()->fire();
    ToolTipScene::send(scene.home, QEvent::Leave);
    // Leaving while the bubble shows hides it at once, without a timer.
    EXPECT_EQ(scene.bubble(), nullptr);
    ToolTipScene::send(scene.home, QEvent::Enter);
    scene.timers.pending()->fire();
    // Entering another button while a bubble shows switches the bubble at once, with no new wait.
    ToolTipScene::send(scene.reset, QEvent::Enter);
    ASSERT_NE(scene.bubble(), nullptr);
    EXPECT_EQ(scene.bubble()->text(), QStringLiteral("Reset test values"));

    // A changed tooltip shows its new text; a press hides it.
    scene.reset->setToolTip(QStringLiteral("Hide rule debugger"));
    ASSERT_NE(scene.bubble(), nullptr);
    EXPECT_EQ(scene.bubble()->text(), QStringLiteral("Hide rule debugger"));
    // A press hides the bubble and leaves no timer pending.
    QTest::mousePress(scene.reset, Qt::LeftButton);
    QTest::mouseRelease(scene.reset, Qt::LeftButton);
    EXPECT_EQ(scene.bubble(), nullptr);
    EXPECT_EQ(scene.timers.pendingCount(), 0);

    // The toolkit's own tooltip event is taken, so its plain tooltip never shows.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), scene.home->mapToGlobal(QPoint(4, 4)));
    // sendEvent returns true because the presenter takes the ToolTip event.
    EXPECT_TRUE(QApplication::sendEvent(scene.home, &help));
}

TEST(ToolTipPresenter, GoesAwayWhenADialogOpensOrTheWindowLosesTheFocus)
{
    // Each way of taking the user away from the window, and how it ends.
    struct Case {
        const char* name;
        // takeAway opens something over the window and returns a function that closes it, so each
        // case cleans up before the next scene.
        std::function<std::function<void()>(ToolTipScene&)> takeAway; // returns how to come back
    };
    const Case cases[] = {
        {"our dialog",
         [](ToolTipScene& scene) {
             QPointer<ModalDialog> dialog = ModalDialog::showMessage(scene.pane, QStringLiteral("Unable to open template"),
                                                                    QStringLiteral("The file is damaged."));
             // The dialog may delete itself, so it is held through a QPointer and closed only if
             // it still exists.
             return std::function<void()>([dialog] {
                 if (dialog)
                     dialog->closeDialog();
             });
         }},
        {"a message box",
         [](ToolTipScene& scene) {
             auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Lumecarta One - Formloom"),
                                         QStringLiteral("The Data Viewer is still open."), QMessageBox::Ok,
                                         scene.root.get());
             box->open();
             return std::function<void()>([box] { delete box; });
         }},
        {"a file dialog",
         [](ToolTipScene& scene) {
             auto* dialog = new QFileDialog(scene.root.get(), QStringLiteral("Open Lumecarta One template"));
             dialog->setOption(QFileDialog::DontUseNativeDialog);
             dialog->open();
             return std::function<void()>([dialog] { delete dialog; });
         }},
        {"another window",
         [](ToolTipScene&) {
             auto* other = new QWidget();
             test::showAsWindow(other, QSize(200, 120));
             return std::function<void()>([other] { delete other; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolTipScene scene(Brightness::light);
        ASSERT_NE(scene.hoverUntilShown(scene.home), nullptr);

        const std::function<void()> comeBack = c.takeAway(scene);
        // settleEvents lets focus and modality changes reach the presenter before the checks.
        test::settleEvents();
        EXPECT_EQ(scene.bubble(), nullptr);
        EXPECT_EQ(scene.timers.pendingCount(), 0);
        comeBack();
        test::settleEvents();
    }
    // While one of our dialogs is open, the controls behind it show no tooltip.
    ToolTipScene scene(Brightness::light);
    ModalDialog::showMessage(scene.pane, QStringLiteral("Unable to open template"), QStringLiteral("Damaged."));
    test::settleEvents();
    // The manual timers are installed again after the dialog has opened, so any timer started by
    // the pointer move below can be fired by hand.
    scene.root->toolTips().setTimerFactory(scene.timers.factory());
    QTest::mouseMove(test::windowOf(scene.reset), test::windowPoint(scene.reset, scene.reset->rect().center()));
    QApplication::processEvents();
    // Firing whatever is pending shows that the tooltip is suppressed, not merely delayed.
    if (scene.timers.pending() != nullptr)
        scene.timers.pending()->fire();
    EXPECT_EQ(scene.bubble(), nullptr);
}

TEST(ToolTipPresenter, ShowsOnlyAsAWholeFrameOfItsWindow)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ToolTipScene scene(brightness);
        test::settleEvents();
        const ToolTipBubble* bubble = scene.hoverUntilShown(scene.home);
        ASSERT_NE(bubble, nullptr);
        // What the window system shows where the bubble stands, at once and once drawn: the
        // window that holds the bubble, never a window of its own left for the system to fill
        // (black where nothing was drawn yet, and round the rounded corners).
        auto onScreen = [bubble] {
            // The screen grab is cut to the bubble's rectangle within the window that holds it.
            const QWidget* holder = bubble->window();
            const QRect spot(bubble->mapTo(holder, QPoint(0, 0)), bubble->size());
            return holder->screen()
                ->grabWindow(holder->windowHandle()->winId(), spot.x(), spot.y(), spot.width(), spot.height())
                .toImage();
        };
        // The comma operator runs settleEvents before the second grab, so the first image is taken
        // at once and the second once drawing has settled.
        for (const QImage& image : {onScreen(), (test::settleEvents(), onScreen())}) {
            ASSERT_FALSE(image.isNull());
            // The top-left and bottom-right corners, which the rounded shape leaves uncovered,
            // must be opaque and not black.
            for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
                const QColor seen = image.pixelColor(corner);
                EXPECT_EQ(seen.alpha(), 255);
                EXPECT_NE(seen.rgb(), QColor(Qt::black).rgb());
            }
        }
        const QImage drawn = onScreen();
        // A pixel at mid-height, 3 px from the left, must be the theme's tooltip background.
        EXPECT_EQ(drawn.pixelColor(3, drawn.height() / 2).rgb(), AppTheme::of(scene.root.get()).tooltip.background.rgb());
        // The bubble lives in the root's window, not in a top-level window of its own.
        EXPECT_EQ(bubble->window(), scene.root->window());
    }
}
