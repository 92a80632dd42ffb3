// Label collision: the strict-overlap rule, and the grid against a scan of every rectangle.
#include "map_view/label_collision_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace formloom;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool scanCollides(const std::vector<MapRect>& placed, const MapRect& rect)
{
    for (const MapRect& p : placed) {
        if (labelRectsCollide(rect, p))
            return true;
    }
    return false;
}

} // namespace

TEST(LabelRectsCollide, StrictOverlapOnly)
{
    const MapRect placed{10, 10, 50, 30};
    const struct {
        const char* name;
        MapRect rect;
        bool collides;
    } cases[] = {
        {"inside", {20, 15, 30, 25}, true},
        {"overlapping a corner", {45, 25, 60, 40}, true},
        {"left edge on the right edge", {50, 10, 90, 30}, false},
        {"right edge on the left edge", {0, 10, 10, 30}, false},
        {"top edge on the bottom edge", {10, 30, 50, 40}, false},
        {"a hair over the right edge", {49.999, 10, 90, 30}, true},
        {"apart", {100, 100, 120, 120}, false},
        {"covering it", {0, 0, 100, 100}, true},
        {"a NaN side", {20, NAN, 30, 25}, false},
        {"infinite", {-kInf, -kInf, kInf, kInf}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelRectsCollide(c.rect, placed), c.collides) << c.name;
        EXPECT_EQ(labelRectsCollide(placed, c.rect), c.collides) << c.name << " (the other way round)";
    }
}

TEST(LabelCollisionGrid, AnswersAsAScanOfEveryRectangle)
{
    // Views of several sizes (degenerate ones too), rectangles inside and far outside them,
    // touching ones on whole pixels, inverted, huge and NaN ones.
    const QSizeF views[] = {{1600, 1200}, {840, 640}, {1, 1}, {0, 0}, {NAN, 500}, {100000, 30}};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(-400.0, 2000.0);
    std::uniform_int_distribution<int> whole(-100, 1700);
    std::uniform_real_distribution<double> side(0.0, 120.0);
    std::uniform_int_distribution<int> kind(0, 19);
    for (const QSizeF view : views) {
        LabelCollisionGrid grid;
        grid.reset(view);
        std::vector<MapRect> placed;
        std::size_t collisions = 0;
        for (int i = 0; i < 4000; ++i) {
            MapRect r;
            switch (kind(random)) {
            case 0: // inverted
                r = MapRect{anywhere(random), anywhere(random), 0, 0};
                r.right = r.left - side(random);
                r.bottom = r.top + side(random);
                break;
            case 1:
                r = MapRect{-kInf, anywhere(random), anywhere(random), kInf};
                break;
            case 2:
                r = MapRect{anywhere(random), NAN, anywhere(random), anywhere(random)};
                break;
            case 3: // whole pixels, so edges often touch
            case 4:
            case 5: {
                const double x = whole(random);
                const double y = whole(random);
                r = MapRect{x, y, x + std::floor(side(random)), y + std::floor(side(random) / 4)};
                break;
            }
            default: {
                const double x = anywhere(random);
                const double y = anywhere(random);
                r = MapRect{x, y, x + side(random), y + side(random) / 4};
            }
            }
            const bool expected = scanCollides(placed, r);
            ASSERT_EQ(grid.collides(r), expected) << "rectangle " << i << " in a view of " << view.width();
            collisions += expected ? 1 : 0;
            // Labels are added only where they fit, but the grid must hold any rectangle.
            if (!expected || i % 3 == 0) {
                grid.add(r);
                placed.push_back(r);
            }
        }
        EXPECT_GT(collisions, 100u);
    }
}

TEST(LabelCollisionGrid, ResetForgetsAndNaNRectanglesAreNotKept)
{
    LabelCollisionGrid grid;
    grid.reset(QSizeF(800, 600));
    grid.add(MapRect{10, 10, 100, 40});
    grid.add(MapRect{NAN, 10, 100, 40});
    EXPECT_EQ(grid.size(), 1u);
    EXPECT_TRUE(grid.collides(MapRect{50, 20, 60, 30}));
    grid.reset(QSizeF(800, 600));
    EXPECT_EQ(grid.size(), 0u);
    EXPECT_FALSE(grid.collides(MapRect{50, 20, 60, 30}));
}

TEST(LabelCollisionGrid, SurelyCollidingAroundAPointMeansEveryBoxThereCollides)
{
    // Wherever the quick test says yes, boxes of the half-side asked about centred anywhere
    // within reach (the corners and edges of that square too) collide by a scan; it says
    // yes often in a crowded view, and never for a square reaching beyond the view. Half-sides
    // change from query to query, as they do between layers.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(-50.0, 1650.0);
    std::uniform_real_distribution<double> y(-50.0, 1250.0);
    std::uniform_real_distribution<double> side(4.0, 90.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double halfSides[] = {12.0, 7.5, 20.0, 3.0};
    std::uniform_int_distribution<int> pick(0, 3);
    // One half-side a round, as for the lines of one layer, then all of them mixed.
    for (int round = 0; round < 5; ++round) {
        LabelCollisionGrid grid;
        grid.reset(QSizeF(1600, 1200));
        std::vector<MapRect> placed;
        int sure = 0;
        for (int i = 0; i < 6000; ++i) {
            if (i % 8 == 0) {
                const double left = std::round(x(random));
                const double top = std::round(y(random));
                const MapRect r{left, top, left + std::round(side(random)), top + std::round(side(random) / 3)};
                grid.add(r);
                placed.push_back(r);
            }
            const double halfSide = halfSides[round < 4 ? round : pick(random)];
            // Whole pixels half the time, so that squares and boxes meet edges exactly.
            const bool whole = i % 2 == 0;
            const QPointF p =
                whole ? QPointF(std::round(x(random)), std::round(y(random))) : QPointF(x(random), y(random));
            const double reach = whole ? halfSide + std::round(unit(random) * 4) : halfSide + unit(random) * 4;
            if (!grid.surelyCollidesAround(p, reach, halfSide))
                continue;
            ++sure;
            EXPECT_TRUE(p.x() - reach >= 0 && p.y() - reach >= 0 && p.x() + reach <= 1600 && p.y() + reach <= 1200);
            const double offsets[][2] = {{-1, -1},
                                         {1, 1},
                                         {-1, 1},
                                         {1, -1},
                                         {0, 0},
                                         {unit(random), unit(random)},
                                         {1, 0},
                                         {-1, 0},
                                         {0, 1},
                                         {0, -1},
                                         {1, 0.5},
                                         {-0.5, -1},
                                         {1, unit(random)},
                                         {unit(random), -1},
                                         {-1, unit(random)},
                                         {unit(random), 1}};
            for (const auto& o : offsets) {
                const QPointF c(p.x() + o[0] * reach, p.y() + o[1] * reach);
                const MapRect box{c.x() - halfSide, c.y() - halfSide, c.x() + halfSide, c.y() + halfSide};
                ASSERT_TRUE(scanCollides(placed, box)) << "query " << i << " half-side " << halfSide;
            }
        }
        EXPECT_GT(sure, 60);
    }
}

TEST(LabelCollisionGrid, SurelyCollidingStopsWhereABoxWouldOnlyTouch)
{
    // One rectangle from (100, 100) to (200, 140) and boxes of half-side 12: a box centred
    // 12 left of it only touches it, so a square reaching that far is not surely taken.
    LabelCollisionGrid grid;
    grid.reset(QSizeF(800, 600));
    grid.add(MapRect{100, 100, 200, 140});
    const struct {
        const char* name;
        QPointF p;
        double reach;
        bool sure;
    } cases[] = {
        {"deep inside", {150, 120}, 4, true},
        {"reaching to where boxes touch on the left", {92, 120}, 4, false},
        {"a little short of that", {96.5, 120}, 4, true},
        {"reaching to where boxes touch on the right", {208, 120}, 4, false},
        {"reaching to where boxes touch above", {150, 92}, 4, false},
        {"a little short of that above", {150, 96.5}, 4, true},
        {"reaching to where boxes touch below", {150, 148}, 4, false},
        {"a square larger than the rectangle's reach", {150, 120}, 60, false},
        {"beyond the view", {-5, 120}, 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.surelyCollidesAround(c.p, c.reach, 12), c.sure) << c.name;
    // A smaller half-side marks the cells again: boxes of half-side 8 centred 8 left of
    // the rectangle only touch it.
    EXPECT_TRUE(grid.surelyCollidesAround(QPointF(94.5, 120), 2, 12));
    EXPECT_FALSE(grid.surelyCollidesAround(QPointF(94.5, 120), 2, 8));
    EXPECT_TRUE(grid.surelyCollidesAround(QPointF(98.5, 120), 2, 8));
}
