/*
 * Checks DataMapTransform against hand-worked numbers: how a view size, a four-number extent, a
 * pan and a zoom give a scale and the screen position of the extent, how positions map to the
 * screen and back with screen y growing downwards, what visibleProjectedRect covers, how Web
 * Mercator display reprojects the extent and positions, and what flat, NaN and short extents do.
 */
#include "map_view/data_map_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace formloom;

namespace {

const std::vector<double> kExtent{0, 0, 100, 50};

void expectPoint(QPointF actual, double x, double y)
{
    EXPECT_DOUBLE_EQ(actual.x(), x);
    EXPECT_DOUBLE_EQ(actual.y(), y);
}

} // namespace

TEST(DataMapTransform, FitsTheExtentWithAMarginAtZoomAndPan)
{
    struct Case {
        QSizeF size;
        double zoom;
        QPointF pan;
        double scale, left, top;
    };
    // Worked first case: the view less 20 pixels per side is 800 × 600, so the scale is
    // min(800/100, 600/50) = 8 times the zoom, and the 800 × 400 pixel extent is centred at left =
    // (840 − 800)/2 = 20, top = (640 − 400)/2 = 120; at zoom 2 with pan (10, −20), left = 420 −
    // 50·16 + 10 = −370 and top = 320 − 25·16 − 20 = −100.
    const Case cases[] = {
        {{840, 640}, 1, {0, 0}, 8, 20, 120},
        {{840, 640}, 2, {10, -20}, 16, -370, -100},
        // Narrower than the margin: the fitting width is max(30 - 40, 1) = 1.
        {{30, 640}, 1, {0, 0}, 0.01, 14.5, 319.75},
        // Height decides the fit.
        {{1040, 140}, 1, {0, 0}, 2, 420, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom " << c.zoom);
        const DataMapTransform t(c.size, kExtent, c.pan, false, c.zoom);
        EXPECT_DOUBLE_EQ(t.scale(), c.scale);
        EXPECT_DOUBLE_EQ(t.left(), c.left);
        EXPECT_DOUBLE_EQ(t.top(), c.top);
        EXPECT_EQ(t.width(), 100);
        EXPECT_EQ(t.height(), 50);
    }
}

TEST(DataMapTransform, MapsPositionsToTheScreenAndBack)
{
    const DataMapTransform t(QSizeF(840, 640), kExtent, QPointF(), false, 1);
    struct Case {
        double x, y, sx, sy;
    };
    // Traced for (0, 50): x = 20 + 0·8 = 20, and since screen y runs downwards y = 120 + (50 −
    // 50)·8 = 120; the last case lies outside the extent and still maps linearly, and without Web
    // Mercator projectedPoint agrees with point while projectedAtScreen inverts both.
    const Case cases[] = {{0, 50, 20, 120}, {100, 0, 820, 520}, {50, 25, 420, 320}, {-10, 60, -60, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        expectPoint(t.point(c.x, c.y), c.sx, c.sy);
        expectPoint(t.projectedPoint(c.x, c.y), c.sx, c.sy);
        expectPoint(t.projectedAtScreen(QPointF(c.sx, c.sy)), c.x, c.y);
    }
}

TEST(DataMapTransform, VisibleRectIsTheViewGrownByFortyPixels)
{
    const QSizeF size(840, 640);
    // The screen rectangle (−40, −40, 880, 680) mapped back: x from (−40 − 20)/8 = −7.5 to (880 −
    // 20)/8 = 107.5, y from 50 − (680 − 120)/8 = −20 to 50 + 160/8 = 70, the smaller y going into
    // top.
    EXPECT_EQ(visibleProjectedRect(DataMapTransform(size, kExtent, QPointF(), false, 1), size),
              (MapRect{-7.5, -20, 107.5, 70}));
    // Zoomed in and panned: a smaller rectangle, shifted against the pan.
    EXPECT_EQ(visibleProjectedRect(DataMapTransform(size, kExtent, QPointF(10, -20), false, 2), size),
              (MapRect{20.625, 1.25, 78.125, 46.25}));
}

TEST(DataMapTransform, WebMercatorDisplayProjectsTheExtentAndThePositions)
{
    const std::vector<double> world{-180, -90, 180, 90};
    const DataMapTransform t(QSizeF(840, 640), world, QPointF(), true, 1);
    const std::array<double, 4> expected{0, 0, 1, 1};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(t.effectiveExtent()[i], expected[i], 1e-9);
    expectPoint(t.displayPoint(0, 0), 0.5, 0.5);
    // The projected unit square is fitted like any extent, so its centre lands at the view centre
    // (420, 320).
    const QPointF centre = t.point(0, 0);
    EXPECT_NEAR(centre.x(), 420, 1e-6);
    EXPECT_NEAR(centre.y(), 320, 1e-6);

    // With a converter, positions are converted before projecting: the origin of zone 31 north
    // at easting 500000 is longitude 3, latitude 0.
    const DataMapTransform utm(QSizeF(840, 640), world, QPointF(), true, 1,
                               CoordinateConverter::utm(UtmDefinition{31, true}));
    const QPointF display = utm.displayPoint(500000, 0);
    EXPECT_NEAR(display.x(), (3.0 + 180.0) / 360.0, 1e-12);
    EXPECT_NEAR(display.y(), 0.5, 1e-12);
    // Native display ignores the converter.
    const DataMapTransform native(QSizeF(840, 640), kExtent, QPointF(), false, 1,
                                  CoordinateConverter::utm(UtmDefinition{31, true}));
    expectPoint(native.displayPoint(500000, 0), 500000, 0);
}

TEST(DataMapTransform, DegenerateAndNaNExtents)
{
    // No width: widened to 1e-12, so the height decides and x positions still map.
    const DataMapTransform flat(QSizeF(840, 640), std::vector<double>{10, 0, 10, 5}, QPointF(), false, 1);
    // The scale is min(800 / 1e-12, 600 / 5) = 120.
    EXPECT_EQ(flat.width(), 1e-12);
    EXPECT_DOUBLE_EQ(flat.scale(), 120);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<double>& extent : {std::vector<double>{nan, 0, 1, 1}, std::vector<double>{0, 0, 1, nan}}) {
        const DataMapTransform t(QSizeF(840, 640), extent, QPointF(), false, 1);
        // NaN is carried into the scale, the mapped points and the visible rectangle instead of
        // raising.
        EXPECT_TRUE(std::isnan(t.scale()));
        EXPECT_TRUE(std::isnan(t.point(0.5, 0.5).x()));
        const MapRect visible = visibleProjectedRect(t, QSizeF(840, 640));
        EXPECT_TRUE(std::isnan(visible.left));
    }
    // An extent of fewer than four numbers is refused at construction.
    EXPECT_THROW(DataMapTransform(QSizeF(840, 640), std::vector<double>{0, 0, 1}, QPointF(), false, 1),
                 std::invalid_argument);
}
