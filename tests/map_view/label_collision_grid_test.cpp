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
