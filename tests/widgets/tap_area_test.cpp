/*
 * Checks that a TapArea's hover value rises to 1 while the pointer rests over it and falls back to
 * 0 once the pointer leaves, and that a click calls the tap callback once. GrowingArea reads the
 * hover() state through a subclass.
 */
#include "widgets/tap_area.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

class GrowingArea : public TapArea {
public:
    using TapArea::TapArea;
    double growth() const { return hover().value(); }
    bool hovered() const { return hover().isHovered(); }
};

} // namespace

TEST(TapArea, TheHoverValueGrowsWhileThePointerIsOverTheArea)
{
    QWidget window;
    auto* area = new GrowingArea(&window);
    area->setGeometry(20, 20, 100, 40);
    int taps = 0;
    area->setOnTap([&taps] { ++taps; });
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(area->growth(), 0.0);

    QTest::mouseMove(area, area->rect().center());
    // The hover value changes over time, so the test polls for up to 2 s until it reaches exactly
    // 1.0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->growth() == 1.0; }, 2000));
    EXPECT_TRUE(area->hovered());
    QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
    EXPECT_EQ(taps, 1);

    // The point (180, 90) lies outside the area, which covers x 20 to 120 and y 20 to 60.
    QTest::mouseMove(&window, QPoint(180, 90));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->growth() == 0.0; }, 2000));
    EXPECT_FALSE(area->hovered());
}
