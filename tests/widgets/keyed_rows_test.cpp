// Rows kept across rebuilds: a reorderable column shown anew with rows it already shows,
// and the keyed widget lists that the designer's panes rebuild from.
#include "widgets/keyed_widgets.h"
#include "widgets/reorderable_column.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

QWidget* focusableRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setFocusPolicy(Qt::StrongFocus); // in the tab chain, where a lost focus would go next
    row->setFixedHeight(30);
    return row;
}

} // namespace

TEST(ReorderableColumnRows, ShowingRowsAgainKeepsThemAndTheirFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* column = new ReorderableColumn(&window);
    layout->addWidget(column);
    QWidget* a = focusableRow(nullptr);
    QWidget* b = focusableRow(nullptr);
    QWidget* c = focusableRow(nullptr);
    column->setRows({{a, nullptr}, {b, nullptr}, {c, nullptr}});
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());

    QPointer<QWidget> taken(a);
    column->setRows({{c, nullptr}, {b, nullptr}});
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(column->count(), 2);
    EXPECT_EQ(column->row(0), c);
    EXPECT_EQ(column->row(1), b);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(taken.isNull()); // taken out, not deleted
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(ReorderableColumn::isDragHandle(b));
    delete a;
}

TEST(KeyedWidgets, ARebuildKeepsWidgetsByKeyAndRemovesTheRestWithoutLosingFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = focusableRow(&window);
    layout->addWidget(before);
    auto* paneWidget = new QWidget(&window);
    layout->addWidget(paneWidget);
    QWidget& pane = *paneWidget;
    pane.setFocusPolicy(Qt::ClickFocus);
    new QVBoxLayout(&pane);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const int first = 1;
    const int second = 2;
    KeyedWidgets<QWidget> rows;
    int made = 0;
    auto make = [&] {
        ++made;
        QWidget* row = focusableRow(&pane);
        pane.layout()->addWidget(row);
        row->show();
        return row;
    };
    rows.begin();
    QWidget* one = rows.take(&first, make);
    QPointer<QWidget> two = rows.take(&second, make);
    rows.end(&pane);
    two->setFocus();

    rows.begin();
    EXPECT_EQ(rows.take(&first, make), one);
    rows.end(&pane);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(rows.widgets(), std::vector<QWidget*>{one});
    // The focus went to the pane, not along the tab chain to the next row.
    EXPECT_TRUE(pane.hasFocus());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(two.isNull());
}
