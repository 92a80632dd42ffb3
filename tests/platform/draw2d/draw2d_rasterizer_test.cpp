/*
 * Tests an anti-aliased rasterizer that paints into a premultiplied ARGB image. Each test points
 * the rasterizer at an image with setTarget, adds outlines with addPolygon or addStroke (or paints
 * directly with drawHairline), paints them with fill, and reads the pixels back. The tests check
 * that coverage is proportional to area, that fill rules and source-over blending work, that
 * off-target and non-finite coordinates are clipped, how stroke widths, caps and joins are shaped,
 * and that rendering in horizontal bands gives byte-identical output to one pass.
 */
#include "platform/draw2d/draw2d_rasterizer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace formloom::platform {
namespace {

// Full alpha makes every painted pixel replace white in proportion to its coverage alone, so the
// red channel measures coverage directly.
constexpr QRgb kOpaqueBlack = 0xFF000000;

// A white image of `width` by `height` and a rasterizer over all of it.
struct Canvas {
    QImage image;
    Draw2DRasterizer rasterizer;

    Canvas(int width, int height) : image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::white);
        // The final 0 is the target's first scene row, the same argument the band test passes as
        // `top`, so this canvas maps scene row 0 to image row 0.
        rasterizer.setTarget(image.bits(), width, height, image.bytesPerLine(), 0);
    }
    // How much of the pixel black covers, 0 to 255.
    int covered(int x, int y) const { return 255 - qRed(image.pixel(x, y)); }
};

// Corners are listed in one fixed order, so every ring built here winds the same way; reversing
// the vector flips its direction.
std::vector<QPointF> rectangle(double left, double top, double right, double bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TEST(Draw2DRasterizerCoverage, PixelsGetTheAreaTheShapeCoversOfThem)
{
    struct Probe {
        int x;
        int y;
        double area;
    };
    struct Case {
        const char* what;
        std::vector<QPointF> polygon;
        std::vector<Probe> probes;
    };
    // Expected areas come from the pixel-square overlap: for the fractional rectangle, pixel (1,
    // 2) spans x 1.25 to 2 and y 2.5 to 3, giving 0.75 × 0.5. The diagonal x + y = 4 splits pixels
    // (1, 2) and (2, 1) in half.
    const std::vector<Case> cases{
        {"fractional rectangle",
         rectangle(1.25, 2.5, 4.75, 3.5),
         {{1, 2, 0.75 * 0.5}, {2, 2, 0.5}, {4, 3, 0.75 * 0.5}, {2, 1, 0.0}, {5, 2, 0.0}, {0, 2, 0.0}}},
        {"diagonal halves", {{0, 0}, {4, 0}, {0, 4}}, {{1, 2, 0.5}, {0, 0, 1.0}, {3, 3, 0.0}, {2, 1, 0.5}}},
        {"thin sliver", rectangle(2, 0.25, 3, 0.5), {{2, 0, 0.25}, {1, 0, 0.0}}},
        {"wider than a pixel inside one", rectangle(3.1, 5.0, 3.6, 9.0), {{3, 6, 0.5}, {4, 6, 0.0}, {2, 6, 0.0}}},
    };
    for (const Case& c : cases) {
        Canvas canvas(10, 10);
        // Each case uses a fresh canvas, so coverage from one case never adds to the next.
        canvas.rasterizer.addPolygon(c.polygon);
        canvas.rasterizer.fill(Draw2DFillRule::NonZero, kOpaqueBlack);
        for (const Probe& probe : c.probes)
            EXPECT_NEAR(canvas.covered(probe.x, probe.y), probe.area * 255, 1)
                << c.what << " at " << probe.x << ", " << probe.y;
    }
}

TEST(Draw2DRasterizerCoverage, FillRulesDecideWhetherAnInnerRingIsAHole)
{
    const std::vector<QPointF> outer = rectangle(1, 1, 9, 9);
    const std::vector<QPointF> inner = rectangle(3, 3, 7, 7);          // same direction
    const std::vector<QPointF> reversed(inner.rbegin(), inner.rend()); // opposite direction
    struct Case {
        Draw2DFillRule rule;
        const std::vector<QPointF>* ring;
        bool hole;
    };
    // The inner ring makes the centre winding 2 when it turns the same way and 0 when reversed, so
    // NonZero leaves a hole only for the reversed ring. EvenOdd counts two crossings either way,
    // so it always leaves a hole. Pixel (2, 2) lies between the rings with winding 1 in every
    // case.
    for (const Case& c :
         {Case{Draw2DFillRule::EvenOdd, &inner, true}, Case{Draw2DFillRule::EvenOdd, &reversed, true},
          Case{Draw2DFillRule::NonZero, &inner, false}, Case{Draw2DFillRule::NonZero, &reversed, true}}) {
        Canvas canvas(10, 10);
        canvas.rasterizer.addPolygon(outer);
        canvas.rasterizer.addPolygon(*c.ring);
        canvas.rasterizer.fill(c.rule, kOpaqueBlack);
        EXPECT_EQ(canvas.covered(5, 5), c.hole ? 0 : 255);
        EXPECT_EQ(canvas.covered(2, 2), 255);
    }
}

TEST(Draw2DRasterizerCoverage, TranslucentColoursBlendOverWhatIsThere)
{
    Canvas canvas(4, 4);
    // Half-transparent red, premultiplied; the left half of column 1 covered.
    canvas.rasterizer.addPolygon(rectangle(0, 0, 1.5, 4));
    // Source-over on white gives green = 255 × (1 − 128/255) ≈ 127 in the fully covered column.
    // Column 1 is half covered, so the effective alpha is about 64 and green ≈ 191.
    canvas.rasterizer.fill(Draw2DFillRule::NonZero, qPremultiply(qRgba(255, 0, 0, 128)));
    const QRgb full = canvas.image.pixel(0, 1);
    EXPECT_NEAR(qRed(full), 255, 1);
    EXPECT_NEAR(qGreen(full), 127, 1);
    const QRgb half = canvas.image.pixel(1, 1);
    EXPECT_NEAR(qGreen(half), 255 - 64, 1);
    // Column 2 lies outside the shape and must stay exactly white, not merely close to it.
    EXPECT_EQ(canvas.image.pixel(2, 1), qRgb(255, 255, 255));
}

TEST(Draw2DRasterizerClipping, ShapesBeyondTheTargetOrWithBadNumbersPaintOnlyWhatTheyCover)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<QPointF> polygon;
        // A count of −1 means only "paints without harm" is checked, because no exact count is
        // defined for NaN or infinite input.
        int coveredPixels; // of the 8 x 8 target
    };
    const std::vector<Case> cases{
        {"running off every side", rectangle(-100, -50, 100, 50), 64},
        {"off the left and right edges, rows 2 to 3", rectangle(-1e12, 2, 1e12, 4), 16},
        {"wholly left", rectangle(-30, 0, -10, 8), 0},
        {"wholly right", rectangle(10, 0, 30, 8), 0},
        {"wholly above", rectangle(0, -9, 8, -1), 0},
        {"a NaN corner leaves the rest", {{0, 0}, {8, 0}, {kNaN, 4}, {0, 8}}, -1},
        {"infinite", rectangle(0, 0, std::numeric_limits<double>::infinity(), 8), -1},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        canvas.rasterizer.addPolygon(c.polygon);
        canvas.rasterizer.fill(Draw2DFillRule::NonZero, kOpaqueBlack);
        int full = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                full += canvas.covered(x, y) == 255 ? 1 : 0;
        if (c.coveredPixels >= 0) {
            EXPECT_EQ(full, c.coveredPixels) << c.what;
        }
        // Whatever it drew, the next shape starts from clean coverage.
        canvas.image.fill(Qt::white);
        // Repainting after each case checks that the previous fill left no accumulated coverage
        // behind. Pixel (5, 5) lies outside the new one-pixel square, so any leftover coverage
        // there would show.
        canvas.rasterizer.addPolygon(rectangle(1, 1, 2, 2));
        canvas.rasterizer.fill(Draw2DFillRule::NonZero, kOpaqueBlack);
        EXPECT_EQ(canvas.covered(1, 1), 255) << c.what;
        EXPECT_EQ(canvas.covered(5, 5), 0) << c.what;
    }
}

TEST(Draw2DRasterizerStrokes, HairlinesAndWideStrokesCoverTheirWidth)
{
    struct Case {
        const char* what;
        std::vector<QPointF> line;
        double width;
        int x;
        int y;
        double area;
    };
    // A width-1 hairline centred on y = 5 covers y 4.5 to 5.5, half of row 4. The width-3 stroke
    // at 5.5 covers rows 4 to 6 and stops exactly at row 7. The flat caps end at x = 1 rather than
    // extending half a width, so column 0 stays empty.
    const std::vector<Case> cases{
        {"hairline on a row", {{1, 5.5}, {9, 5.5}}, 1.0, 4, 5, 1.0},
        {"hairline between rows", {{1, 5}, {9, 5}}, 1.0, 4, 4, 0.5},
        {"quarter-pixel hairline", {{1, 5.5}, {9, 5.5}}, 0.25, 4, 5, 0.25},
        // Each segment blends its own share of the pixel they meet in: 1 - 0.7 x 0.3.
        {"hairline split at a vertex", {{1, 5.5}, {4.3, 5.5}, {9, 5.5}}, 1.0, 4, 5, 0.79},
        {"steep hairline", {{3.5, 1}, {3.5, 9}}, 1.0, 3, 4, 1.0},
        {"hairline ends flat", {{1, 5.5}, {4.5, 5.5}}, 1.0, 4, 5, 0.5},
        {"three pixels wide", {{1, 5.5}, {9, 5.5}}, 3.0, 4, 4, 1.0},
        {"three pixels wide, beyond", {{1, 5.5}, {9, 5.5}}, 3.0, 4, 7, 0.0},
        {"flat cap of a wide stroke", {{1, 5.5}, {9, 5.5}}, 3.0, 0, 5, 0.0},
    };
    for (const Case& c : cases) {
        Canvas canvas(12, 12);
        // Widths up to one pixel go through drawHairline, which paints at once. Wider lines are
        // built as outlines and painted by fill under NonZero.
        if (c.width <= 1.0) {
            canvas.rasterizer.drawHairline(c.line, false, c.width, kOpaqueBlack);
        } else {
            canvas.rasterizer.addStroke(c.line, false, c.width, 5.0);
            canvas.rasterizer.fill(Draw2DFillRule::NonZero, kOpaqueBlack);
        }
        EXPECT_NEAR(canvas.covered(c.x, c.y), c.area * 255, 2) << c.what;
    }
}

TEST(Draw2DRasterizerStrokes, CornersAreMitredUpToTheLimitAndBevelledBeyond)
{
    // A right angle at (10, 10): the mitre fills the outer corner square.
    {
        Canvas canvas(20, 20);
        // A width of 4 puts the outer corner square at x 10 to 12 and y 8 to 10, which the mitre
        // alone covers. Pixel (9, 11) lies in both segments; under NonZero it must still be
        // painted at full coverage, not blended twice.
        canvas.rasterizer.addStroke(std::vector<QPointF>{{2, 10}, {10, 10}, {10, 18}}, false, 4.0, 5.0);
        canvas.rasterizer.fill(Draw2DFillRule::NonZero, kOpaqueBlack);
        EXPECT_EQ(canvas.covered(11, 8), 255) << "outer corner";
        EXPECT_EQ(canvas.covered(9, 11), 255) << "inner corner, covered twice, painted once";
        EXPECT_EQ(canvas.covered(12, 7), 0) << "beyond the corner";
    }
    // A hairpin turn: its mitre would reach far beyond five widths, so it is cut off.
    {
        Canvas canvas(40, 20);
        // The turn is nearly a reversal, so the mitre's length grows far past the 5.0 limit given
        // to addStroke. The join becomes a bevel that ends near x = 20.
        canvas.rasterizer.addStroke(std::vector<QPointF>{{2, 9}, {20, 10}, {2, 11}}, false, 2.0, 5.0);
        canvas.rasterizer.fill(Draw2DFillRule::NonZero, kOpaqueBlack);
        EXPECT_GT(canvas.covered(19, 10), 200) << "at the turn";
        EXPECT_EQ(canvas.covered(24, 10), 0) << "where the mitre's tip would be";
    }
}

// Random polygons, hairlines and wide strokes over the whole frame and past its edges.
void drawRandomScene(Draw2DRasterizer& rasterizer, int width, int height)
{
    // The fixed seed makes every call draw the same scene, which the band test relies on when it
    // redraws the scene once per band.
    std::mt19937 random(5);
    // The start point may fall 20 pixels outside the frame, and steps of up to ±60 carry shapes
    // well past every edge.
    std::uniform_real_distribution<double> x(-20.0, width + 20.0);
    std::uniform_real_distribution<double> y(-20.0, height + 20.0);
    std::uniform_real_distribution<double> step(-60.0, 60.0);
    for (int shape = 0; shape < 60; ++shape) {
        std::vector<QPointF> points{{x(random), y(random)}};
        for (int i = 0; i < 7; ++i)
            points.push_back(points.back() + QPointF(step(random), step(random)));
        // Alpha runs from 96 up to 214 and green from 255 down to 196, so every colour stays
        // within 0 to 255.
        const QRgb color = qPremultiply(qRgba(40 * (shape % 6), 255 - shape, 90, 96 + shape * 2));
        // shape % 3 picks the kind of shape, and shape % 2 alternates the fill rule or the closed
        // flag. Fills at shapes 0 and 3 therefore use NonZero and EvenOdd in turn.
        switch (shape % 3) {
        case 0:
            rasterizer.addPolygon(points);
            rasterizer.fill(shape % 2 ? Draw2DFillRule::EvenOdd : Draw2DFillRule::NonZero, color);
            break;
        case 1:
            rasterizer.drawHairline(points, shape % 2 == 0, 0.25 + (shape % 4) * 0.25, color);
            break;
        default:
            rasterizer.addStroke(points, shape % 2 == 0, 1.5 + shape % 5, 5.0);
            rasterizer.fill(Draw2DFillRule::NonZero, color);
        }
    }
}

TEST(Draw2DRasterizerBands, BandsOfAnyHeightPaintWhatOnePassPaints)
{
    constexpr int kWidth = 301;
    constexpr int kHeight = 247;
    QImage whole(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::white);
    Draw2DRasterizer one;
    one.setTarget(whole.bits(), kWidth, kHeight, whole.bytesPerLine(), 0);
    drawRandomScene(one, kWidth, kHeight);

    // Each list of heights sums to 247, as the ASSERT below confirms. The lists include one-row
    // bands and uneven splits, so band edges fall at many different scene rows.
    for (const std::vector<int>& heights :
         {std::vector<int>{1, 2, 3, 50, 191}, std::vector<int>{100, 100, 47}, std::vector<int>{13, 64, 7, 163}}) {
        QImage banded(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        banded.fill(Qt::white);
        int top = 0;
        Draw2DRasterizer band; // reused from band to band, as the renderer's are
        for (const int rows : heights) {
            // The target starts at the band's first scan line, and `top` tells the rasterizer
            // which scene row that is. The full scene is drawn each time, and the rasterizer
            // paints only the rows inside the band.
            band.setTarget(banded.scanLine(top), kWidth, rows, banded.bytesPerLine(), top);
            drawRandomScene(band, kWidth, kHeight);
            top += rows;
        }
        ASSERT_EQ(top, kHeight);
        // QImage equality is exact, so coverage at band edges must not differ by even one level
        // from the single-pass result.
        EXPECT_TRUE(banded == whole) << heights.size() << " bands";
    }
}

} // namespace
} // namespace formloom::platform
