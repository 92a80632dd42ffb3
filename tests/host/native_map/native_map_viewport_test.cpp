/*
 * Tests `NativeMapViewport::apply` and `resetView`. Every case starts from zoom 2, pan (5, 6) and
 * an 800 by 600 size, then checks per field whether the request was taken or the previous value
 * kept.
 */
#include "native_map/native_map_viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using formloom::NativeMapViewport;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ViewportCase {
    const char* name;
    double zoom, panX, panY, width, height;
    NativeMapViewport expected; // from zoom 2, pan (5, 6), size 800 by 600
};

} // namespace

TEST(NativeMapViewport, KeepsBrokenRequestsOutOfTheView)
{
    // A zoom at or below 0, NaN or -inf falls to 1e-4, while +inf keeps the old zoom of 2. Each
    // pan axis on its own keeps its old value when the request is not finite, so (-inf, 3) gives
    // (5, 3). A width or height that is 0, negative, infinite or NaN keeps 800 or 600.
    const ViewportCase cases[] = {
        {"plain", 3, -4, 9, 1024, 768, {3, -4, 9, 1024, 768}},
        {"zoom 0 gives the minimum", 0, 1, 2, 10, 20, {1e-4, 1, 2, 10, 20}},
        {"NaN zoom gives the minimum", kNaN, 1, 2, 10, 20, {1e-4, 1, 2, 10, 20}},
        {"negative infinite zoom gives the minimum", -kInf, 1, 2, 10, 20, {1e-4, 1, 2, 10, 20}},
        {"infinite zoom keeps the zoom", kInf, 1, 2, 10, 20, {2, 1, 2, 10, 20}},
        {"non-finite pans keep the pans", 1, kNaN, kInf, 10, 20, {1, 5, 6, 10, 20}},
        {"negative infinite pan keeps the pan", 1, -kInf, 3, 10, 20, {1, 5, 3, 10, 20}},
        {"sizes of 0, below 0 or not finite keep the size", 1, 0, 0, -5, kInf, {1, 0, 0, 800, 600}},
        {"NaN sizes keep the size", 1, 0, 0, kNaN, 0, {1, 0, 0, 800, 600}},
    };
    for (const ViewportCase& c : cases) {
        NativeMapViewport viewport{2, 5, 6, 800, 600};
        viewport.apply(c.zoom, c.panX, c.panY, c.width, c.height);
        EXPECT_EQ(viewport.zoom, c.expected.zoom) << c.name;
        EXPECT_EQ(viewport.panX, c.expected.panX) << c.name;
        EXPECT_EQ(viewport.panY, c.expected.panY) << c.name;
        EXPECT_EQ(viewport.width, c.expected.width) << c.name;
        EXPECT_EQ(viewport.height, c.expected.height) << c.name;
    }

    // `resetView` returns the zoom to 1 and the pan to (0, 0) but leaves the size at 800 by 600.
    NativeMapViewport loaded{2, 5, 6, 800, 600};
    loaded.resetView();
    EXPECT_EQ(loaded.zoom, 1);
    EXPECT_EQ(loaded.panX, 0);
    EXPECT_EQ(loaded.panY, 0);
    EXPECT_EQ(loaded.width, 800);
    EXPECT_EQ(loaded.height, 600);
}
