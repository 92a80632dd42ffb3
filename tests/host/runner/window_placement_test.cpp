/*
 * Tests main-window placement: CenteredOrigin centres kMainWindowSize in a work area of left, top,
 * right, bottom, halving with truncation toward zero, and ScaledWindowRect scales origin and size
 * by dpi / 96 with truncation, DPI 0 counting as 96. In these cases a centred coordinate that
 * would be negative ends at 0.
 */
#include "host/runner/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

using namespace formloom::host;

TEST(WindowPlacement, CentresInTheWorkAreaThenScalesOriginAndSize)
{
    struct Case {
        const char* name;
        PixelRect workArea;
        int dpi;
        PixelRect expected;
    };
    // At 125 %, the centred top 70 becomes 87.5 and the height 900 becomes 1125, so truncation
    // gives top 87 and bottom 87 + 1125 = 1212.
    const std::vector<Case> cases{
        {"1920x1040 at 96 dpi", {0, 0, 1920, 1040}, 96, {240, 70, 1680, 970}},
        {"1366x728 is smaller than the window", {0, 0, 1366, 728}, 96, {0, 0, 1440, 900}},
        {"150 % scales the centred origin too", {0, 0, 1920, 1040}, 144, {360, 105, 2520, 1455}},
        {"125 % truncates", {0, 0, 1920, 1040}, 120, {300, 87, 2100, 1212}},
        {"work area after a side bar", {48, 0, 1920, 1040}, 96, {264, 70, 1704, 970}},
        {"halving truncates toward zero", {100, 0, 1439, 900}, 96, {50, 0, 1490, 900}},
        {"a work area left of the origin", {-1920, -40, 0, 1040}, 96, {0, 50, 1440, 950}},
        {"an unknown DPI counts as 96", {0, 0, 1920, 1040}, 0, {240, 70, 1680, 970}},
    };
    for (const Case& c : cases) {
        const PixelPoint origin = CenteredOrigin(c.workArea, kMainWindowSize);
        EXPECT_EQ(ScaledWindowRect(origin, kMainWindowSize, c.dpi), c.expected) << c.name;
    }
}

TEST(WindowPlacement, MinimumTrackSizeFollowsTheDpi)
{
    struct Case {
        int dpi;
        PixelSize expected;
    };
    // The 960 by 600 minimum at 96 DPI scales linearly, below 96 too, and a DPI of zero or less
    // counts as 96.
    const std::vector<Case> cases{
        {96, {960, 600}}, {144, {1440, 900}}, {120, {1200, 750}}, {168, {1680, 1050}},
        {72, {720, 450}}, {0, {960, 600}},    {-5, {960, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinimumTrackSize(c.dpi), c.expected) << c.dpi;
}

TEST(WindowPlacement, RectanglesOverlapOnlyWhenTheyShareAPixel)
{
    const PixelRect screen{0, 0, 1920, 1080};
    EXPECT_TRUE(screen.overlaps({1919, 1079, 2000, 2000}));
    EXPECT_TRUE(screen.overlaps({-100, -100, 5000, 5000}));
    EXPECT_FALSE(screen.overlaps({1920, 0, 2500, 500}));
    EXPECT_FALSE(screen.overlaps({0, -300, 300, 0}));
    // Right and bottom edges are exclusive, so touching rectangles and one of zero width do not
    // overlap.
    EXPECT_FALSE(screen.overlaps({500, 500, 500, 900}));
}
