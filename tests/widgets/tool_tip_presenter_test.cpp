#include "screens/designer/designer_test_support.h"
#include "support/manual_timer.h"
#include "widgets/app_button.h"
#include "widgets/tool_tip_bubble.h"
#include "widgets/tool_tip_presenter.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A themed window with two icon buttons, its tooltips on timers fired by hand.
struct ToolTipScene {
    explicit ToolTipScene(Brightness brightness) : root(test::themedRoot(brightness))
    {
        root->toolTips().setTimerFactory(timers.factory());
        auto* pane = new QWidget();
        auto* row = new QHBoxLayout(pane);
        home = new AppButton(QStringLiteral("Home"), Icon::home, AppButton::Style::icon);
        reset = new AppButton(QStringLiteral("Reset test values"), Icon::trash, AppButton::Style::icon);
        row->addSpacing(100);
        row->addWidget(home);
        row->addWidget(reset);
        row->addStretch(1);
        test::showIn(*root, pane, QSize(400, 200));
    }
    static void send(QWidget* widget, QEvent::Type type)
    {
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

    test::ManualTimers timers;
    std::unique_ptr<LumecartaOneFormloomApp> root;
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
        EXPECT_NEAR(bubble->font().pointSizeF() / 0.75, 12.5, 0.01);
        const QSize text = QFontMetrics(bubble->font()).boundingRect(QRect(0, 0, 1000, 100), 0, bubble->text()).size();
        EXPECT_EQ(bubble->width(), text.width() + 20);
        EXPECT_EQ(bubble->height(), text.height() + 12);
        // Under the button, centred on it.
        const QRect button(scene.home->mapToGlobal(QPoint(0, 0)), scene.home->size());
        EXPECT_GT(bubble->geometry().top(), button.center().y());
        EXPECT_NEAR(bubble->geometry().center().x(), button.center().x(), 1);

        const QImage image = const_cast<ToolTipBubble*>(bubble)->grab().toImage();
        const QColor background = brightness == Brightness::dark ? QColor(0xFF2A322D) : QColor(0xFF262B27);
        EXPECT_EQ(image.pixelColor(3, image.height() / 2), background);
        EXPECT_EQ(image.pixelColor(image.width() / 2, 1), background);
        // The rounded corner leaves the very corner clear.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        bool white = false;
        for (int x = 10; x < image.width() - 10 && !white; ++x)
            for (int y = 6; y < image.height() - 6 && !white; ++y)
                white = image.pixelColor(x, y) == QColor(Qt::white);
        EXPECT_TRUE(white);
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
        image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/tooltip_") +
                   (brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                   QStringLiteral(".png"));

        ASSERT_NE(scene.timers.pending(), nullptr);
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
    EXPECT_EQ(scene.timers.pendingCount(), 0);

    // Moving on while one shows switches at once.
    ToolTipScene::send(scene.home, QEvent::Enter);
    scene.timers.pending()->fire();
    ToolTipScene::send(scene.home, QEvent::Leave);
    EXPECT_EQ(scene.bubble(), nullptr);
    ToolTipScene::send(scene.home, QEvent::Enter);
    scene.timers.pending()->fire();
    ToolTipScene::send(scene.reset, QEvent::Enter);
    ASSERT_NE(scene.bubble(), nullptr);
    EXPECT_EQ(scene.bubble()->text(), QStringLiteral("Reset test values"));

    // A changed tooltip shows its new text; a press hides it.
    scene.reset->setToolTip(QStringLiteral("Hide rule debugger"));
    ASSERT_NE(scene.bubble(), nullptr);
    EXPECT_EQ(scene.bubble()->text(), QStringLiteral("Hide rule debugger"));
    QTest::mousePress(scene.reset, Qt::LeftButton);
    QTest::mouseRelease(scene.reset, Qt::LeftButton);
    EXPECT_EQ(scene.bubble(), nullptr);
    EXPECT_EQ(scene.timers.pendingCount(), 0);

    // The toolkit's own tooltip event is taken, so its plain tooltip never shows.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), scene.home->mapToGlobal(QPoint(4, 4)));
    EXPECT_TRUE(QApplication::sendEvent(scene.home, &help));
}
