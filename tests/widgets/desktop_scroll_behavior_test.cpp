#include "screens/designer/designer_test_support.h"
#include "widgets/desktop_scroll_behavior.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A scroll area of 300 x 200 over a column of 1,000: a text input, a button and selectable
// text at the top, plain space below.
struct TallColumn {
    TallColumn() : root(test::themedRoot(Brightness::light))
    {
        area = new QScrollArea();
        auto* column = new QWidget();
        auto* layout = new QVBoxLayout(column);
        input = new QLineEdit(QStringLiteral("Road survey notes"), column);
        button = new QPushButton(QStringLiteral("Simulate"), column);
        text = new QLabel(QStringLiteral("Visible because all conditions hold"), column);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(input);
        layout->addWidget(button);
        layout->addWidget(text);
        layout->addStretch(1);
        column->setFixedSize(280, 1000);
        area->setWidget(column);
        applyDesktopScrollBehavior(area, ScrollDragStart::besideInputs);
        test::showIn(*root, area, QSize(300, 200));
    }
    int offset() const { return area->verticalScrollBar()->value(); }
    // Drags upwards by 120 from `local` of `widget`, a step at a time as a hand does (the
    // scroller reads the pointer's speed from the times between events).
    void dragUp(QWidget* widget, QPoint local) const
    {
        QApplication::processEvents();
        QWindow* window = root->windowHandle();
        const QPoint from = widget->mapTo(root.get(), local);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step) {
            QTest::qWait(5);
            QTest::mouseMove(window, from - QPoint(0, 10 * step));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(0, 120));
        QApplication::processEvents();
    }

    std::unique_ptr<LumecartaOneFormloomApp> root;
    QScrollArea* area;
    QLineEdit* input;
    QPushButton* button;
    QLabel* text;
};

} // namespace

TEST(DesktopScrollBehavior, AMouseDragOnPlainContentScrollsButInputsAndControlsKeepTheirPresses)
{
    TallColumn column;
    EXPECT_EQ(column.area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // In the text input the drag selects text; on the button and the selectable text nothing scrolls.
    column.dragUp(column.input, QPoint(column.input->width() - 8, column.input->height() / 2));
    EXPECT_EQ(column.offset(), 0);
    EXPECT_TRUE(column.input->hasSelectedText());
    column.dragUp(column.button, column.button->rect().center());
    column.dragUp(column.text, QPoint(4, column.text->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(column.offset(), 0);

    // On plain space the content follows the mouse.
    TallColumn fresh;
    fresh.dragUp(fresh.area->widget(), QPoint(140, 150));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.offset() > 0; }, 2000));
}
