// The shared pieces of the designer: pane frames, floating menus, outlined fields and the
// reorderable column.
#include "widgets/app_button.h"
#include "widgets/icons.h"
#include "widgets/menu_panel.h"
#include "widgets/outlined_field.h"
#include "widgets/panel.h"
#include "widgets/reorderable_column.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A shown, active top-level widget of a given size.
struct Screen {
    // A fatal ASSERT cannot be used in a constructor, so the exposure wait is only an EXPECT. A
    // failure here lets the test carry on.
    explicit Screen(QSize size = {800, 600})
    {
        widget.resize(size);
        widget.show();
        QApplication::setActiveWindow(&widget);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    QWidget widget;
};

// Moves the pointer onto `widget` (its centre), as a real pointer would, so the widgets
// under it see it come and go.
void hover(QWidget* widget, QPoint at = {-1, -1})
{
    // The point (-1, -1) stands for "the centre", so that exact point can never be hovered.
    // Processing events delivers the enter and leave events before the caller checks anything.
    QTest::mouseMove(widget, at == QPoint(-1, -1) ? widget->rect().center() : at);
    QApplication::processEvents();
}

} // namespace

TEST(BuilderPanel, HeaderHoldsTitleThenControlsAndTheBodyFillsTheRest)
{
    Screen screen;
    auto* button = new AppButton(QStringLiteral("Add feature"), Icon::plus, AppButton::Style::icon);
    auto* body = new QLabel(QStringLiteral("body"));
    auto* panel = new BuilderPanel(QStringLiteral("Template Explorer"), body, {button}, &screen.widget);
    panel->setGeometry(0, 0, 270, 500);
    panel->show();
    QApplication::processEvents();

    EXPECT_EQ(panel->title(), QStringLiteral("Template Explorer"));
    // The literal 40 and the centre of 20 below both assume kHeaderHeight is 40.
    EXPECT_EQ(panel->header()->height(), BuilderPanel::kHeaderHeight);
    // The body sits below the 40-pixel header and takes the remaining 500 - 40 = 460 pixels of the
    // panel's height.
    EXPECT_EQ(body->geometry(), QRect(0, 40, 270, 460));
    const QRect control = button->geometry();
    // Header controls are reparented into the header widget, so their geometry is in header
    // coordinates.
    EXPECT_EQ(button->parentWidget(), panel->header());
    EXPECT_GT(control.left(), 150) << "the title takes the free width, the controls stand at the right";
    EXPECT_NEAR(control.center().y(), 20, 1);

    // Replacing the body and the controls deletes the old ones (a control kept stays).
    QPointer<QLabel> oldBody(body);
    QPointer<AppButton> kept(button);
    auto* extra = new AppButton(QStringLiteral("More"), Icon::plus, AppButton::Style::icon);
    panel->setBody(new QLabel(QStringLiteral("other")));
    panel->setHeaderControls({button, extra});
    // This is checked without running the event loop, so setBody must destroy the old body at
    // once. A deferred deletion would leave the pointer set.
    EXPECT_TRUE(oldBody.isNull());
    // The button appears in the new control list, so replacing the controls keeps it. Only a
    // control dropped from the list is deleted, as the empty list at the end shows.
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(panel->headerControls().size(), 2);
    panel->setHeaderControls({});
    EXPECT_TRUE(kept.isNull());
}

TEST(MenuPanel, SubmenuOpensOnHoverAndPressesOutsideOrEscapeClose)
{
    Screen screen;
    auto* target = new AppButton(QStringLiteral("Elsewhere"), std::nullopt, AppButton::Style::text, &screen.widget);
    target->move(20, 500);
    target->show();
    int targetClicks = 0;
    QObject::connect(target, &QAbstractButton::clicked, [&] { ++targetClicks; });

    MenuPanel menu(&screen.widget);
    MenuEntry* first = menu.addEntry(QStringLiteral("Map Viewer"), Icon::map);
    menu.addDivider();
    MenuPanel* sub = menu.addSubmenu(QStringLiteral("Theme"));
    MenuEntry* dark = sub->addEntry(QStringLiteral("Dark"));
    dark->setCheckable(true);
    QList<QString> chosen;
    QObject::connect(sub, &MenuPanel::entryChosen, [&](MenuEntry* entry) { chosen << entry->text(); });

    // Near the right edge the submenu opens on the left of the menu.
    menu.openAt({700, 40});
    ASSERT_TRUE(menu.isOpen());
    // Opening at x = 700 on the 800-wide screen would overflow, so the menu is moved back until
    // its right edge is at most 799.
    EXPECT_LE(menu.geometry().right(), 799) << "kept inside the screen";
    hover(menu.entry(QStringLiteral("Theme")));
    ASSERT_TRUE(sub->isOpen());
    // There is no room on the right, so the submenu's left edge must lie left of its parent menu.
    EXPECT_LT(sub->geometry().left(), menu.geometry().left());
    hover(first);
    EXPECT_FALSE(sub->isOpen()) << "hovering a sibling entry closes the submenu";

    // Escape closes the topmost menu first.
    hover(menu.entry(QStringLiteral("Theme")));
    ASSERT_TRUE(sub->isOpen());
    // Escape goes to the top-level widget, not to a menu. The first press closes only the open
    // submenu and leaves the menu open, and the second closes the menu.
    QTest::keyClick(&screen.widget, Qt::Key_Escape);
    EXPECT_FALSE(sub->isOpen());
    EXPECT_TRUE(menu.isOpen());
    QTest::keyClick(&screen.widget, Qt::Key_Escape);
    EXPECT_FALSE(menu.isOpen());

    // Choosing closes the whole menu; a press outside closes it and still reaches its target.
    menu.openAt({100, 40});
    hover(menu.entry(QStringLiteral("Theme")));
    // Choosing the entry in the submenu emits entryChosen from the submenu itself. It also closes
    // the whole chain, including the top menu.
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(chosen, QList<QString>{QStringLiteral("Dark")});
    EXPECT_FALSE(menu.isOpen());
    menu.openAt({100, 40});
    // The press outside both closes the menu and still reaches the target, so it is not consumed.
    // It counts as exactly one click.
    QTest::mouseClick(target, Qt::LeftButton);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(targetClicks, 1);
}

TEST(OutlinedField, LabelFloatsWhenFocusedOrFilledAndTheHintShowsOnlyWhileFocused)
{
    Screen screen;
    // This builds a field with a label and a hint, parented to the screen.
    auto* name = OutlinedField::lineEdit(QStringLiteral("Feature name"), QStringLiteral("Example: Road"), QString(),
                                         &screen.widget);
    auto* other = new QLineEdit(&screen.widget);
    name->setGeometry(10, 10, 300, name->height());
    other->move(10, 100);
    name->show();
    other->show();
    // The other editor takes focus first, so the field starts unfocused and empty. Its label rests
    // inside and its placeholder is blank.
    other->setFocus();
    QLineEdit* edit = name->lineEditor();
    EXPECT_FALSE(name->labelFloats());
    EXPECT_TRUE(edit->placeholderText().isEmpty());

    edit->setFocus();
    EXPECT_TRUE(name->labelFloats());
    // The hint becomes the editor's placeholder only while it has focus, and it is cleared again
    // when focus leaves.
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Example: Road"));
    QTest::keyClicks(edit, QStringLiteral("Road"));
    other->setFocus();
    // The field is now unfocused but holds "Road", so the label stays floated.
    EXPECT_TRUE(name->labelFloats()) << "filled";
    EXPECT_TRUE(edit->placeholderText().isEmpty());
}

namespace {

// A column of `n` rows "Row 0" … each with a handle at its right end.
struct Column {
    // Each row is 34 pixels high, so row i spans y = 34·i to 34·i + 33. Each handle covers x 200
    // to 223 and y 5 to 28 inside its row.
    explicit Column(QWidget* parent, int n)
    {
        column = new ReorderableColumn(parent);
        for (int i = 0; i < n; ++i) {
            auto* row = new QWidget();
            row->setFixedHeight(34);
            auto* handle = new QLabel(QStringLiteral("::"), row);
            handle->setGeometry(200, 5, 24, 24);
            column->addRow(row, handle);
            handles.append(handle);
        }
        column->setGeometry(0, 0, 240, n * 34);
        column->show();
        // The callback records every reported move as a (from, to) pair. It is set after the rows
        // are added, so only drags are recorded.
        column->setOnReorder([this](int from, int to) { reports.append({from, to}); });
    }

    // Presses row `from`'s handle, drags to height `y` of the column and releases there.
    void drag(int from, int y)
    {
        QWidget* handle = handles[from];
        // The press starts at the handle's centre, (12, 12) in handle coordinates.
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // A 3-pixel move comes before the jump to the target, so the column first sees a move near
        // where the press began.
        QTest::mouseMove(handle, start + QPoint(0, 3));
        // The target's y is given in column coordinates and mapped back into the handle. The x is
        // kept at the handle's centre, which is 212 in column coordinates.
        const QPoint end = handle->mapFrom(column, QPoint(handle->mapTo(column, start).x(), y));
        QTest::mouseMove(handle, end);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
    }

    ReorderableColumn* column;
    QList<QLabel*> handles;
    QList<std::pair<int, int>> reports;
};

} // namespace

TEST(ReorderableColumn, ReportsTheInsertionPositionCountedBeforeTheRowIsTakenOut)
{
    Screen screen;
    struct Case {
        int from;
        int dropY;
        QList<std::pair<int, int>> expected;
    };
    // The expected values follow a half-row split. For example, y = 97 lies in row 2 (68 to 101),
    // below its middle at 85, so the row goes after it: index 3, counted while row 1 is still
    // present. Both y = 40 (upper half of row 1) and y = 30 (lower half of row 0) resolve to index
    // 1, which is the row's own place, so no move is reported.
    const Case cases[] = {
        {1, 3 * 34 - 5, {{1, 3}}}, // the second of three below the third
        {2, 5, {{2, 0}}},          // the last to the top
        {0, 60, {{0, 2}}},         // the first below the second
        {1, 40, {}},               // dropped on itself: no move
        {1, 30, {}},               // just above itself: no move
    };
    for (const Case& c : cases) {
        Column rows(&screen.widget, 3);
        rows.drag(c.from, c.dropY);
        EXPECT_EQ(rows.reports, c.expected) << "from " << c.from << " to y " << c.dropY;
        EXPECT_FALSE(rows.column->isDragging());
        // Each case gets a fresh column of three rows on the same screen. The old column is
        // deleted so the two never overlap.
        delete rows.column;
    }
}

TEST(ReorderableColumn, OnlyTheHandleStartsAMoveAndTheLineShowsWhereTheRowGoes)
{
    Screen screen;
    Column rows(&screen.widget, 3);
    QWidget* body = rows.column->row(0);
    // The press is at x = 20, on the row body far from the handle at x 200. The drag that follows
    // must start nothing.
    QTest::mousePress(body, Qt::LeftButton, {}, QPoint(20, 17));
    QTest::mouseMove(body, QPoint(20, 90));
    QTest::mouseRelease(body, Qt::LeftButton, {}, QPoint(20, 90));
    EXPECT_TRUE(rows.reports.isEmpty());

    QWidget* handle = rows.handles[0];
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseMove(handle, QPoint(12, 16));
    QTest::mouseMove(handle, handle->mapFrom(rows.column, QPoint(212, 80)));
    ASSERT_TRUE(rows.column->isDragging());
    EXPECT_EQ(rows.column->draggedIndex(), 0);
    EXPECT_EQ(rows.column->insertionIndex(), 2);
    // Column y = 80 lies in the upper half of row 2 (68 to 101). The line is drawn at that row's
    // top, 2 × 34 = 68, and the insertion index is 2.
    EXPECT_EQ(rows.column->insertionLineY(), 68) << "the top of the third row";
    // Clearing the rows mid-drag ends the drag. The release afterwards finds no drag, so nothing
    // is reported.
    rows.column->clear();
    EXPECT_FALSE(rows.column->isDragging()) << "a rebuild ends the drag without a report";
    EXPECT_EQ(rows.column->count(), 0);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(12, 80));
    EXPECT_TRUE(rows.reports.isEmpty());
}
