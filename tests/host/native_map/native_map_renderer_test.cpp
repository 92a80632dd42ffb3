/*
 * Drives a NativeMapRenderer directly, with no engine, on a clock the test sets, and checks its
 * output pixel by pixel and frame by frame. Each test builds a stream with Lcn1Bytes, loads it,
 * sets a viewport and sometimes a selection, then calls acquireSurface; lastFrame and
 * lastFrameKind then report what that call drew. The pixel tests share one fixed view in which a
 * unit coordinate maps to a texture pixel by a simple formula, so expected colours can be worked
 * out by hand. The frame tests step the clock to tell quick frames, built from the last full
 * frame, from full ones. The remaining tests compare whole images across band counts, selections
 * and preparation on another thread, or destroy the renderer while other threads still call it.
 */
#include "host/native_map/lcn1_bytes.h"
#include "native_map/native_map_renderer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <thread>

namespace formloom {
namespace {

using test::Lcn1Bytes;
using Kind = NativeMapRenderer::FrameKind;

// Stream colours are 0xAARRGGBB and each of these is fully opaque, so a pixel they cover fully
// shows the colour itself rather than a blend with the white background.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
// One millisecond in the units of the renderer's clock, so these tests treat the clock as counting
// nanoseconds.
constexpr std::int64_t kMs = 1'000'000;

// A renderer whose clock the test sets.
struct ClockedRenderer {
    // The clock lambda holds its own copy of this shared pointer, so it stays valid for as long as
    // the renderer keeps the clock; the test stores times here and the renderer reads them.
    std::shared_ptr<std::atomic<std::int64_t>> time = std::make_shared<std::atomic<std::int64_t>>(0);
    std::unique_ptr<NativeMapRenderer> renderer;

    // bands goes straight into the renderer's options; only the band test sets it.
    explicit ClockedRenderer(std::size_t bands = 0)
    {
        NativeMapRenderer::Options options;
        options.clock = [time = time] { return time->load(); };
        options.bands = bands;
        renderer = std::make_unique<NativeMapRenderer>(nullptr, options);
    }
    // ASSERT inside a void helper returns only from the helper, so a failed load marks the test
    // failed but the caller carries on.
    void load(const Lcn1Bytes& bytes) { ASSERT_TRUE(renderer->loadData(bytes.span())); }
    // Each call draws one frame at the given texture size, which then becomes the renderer's last
    // frame and sets lastFrameKind.
    QImage frame(int width, int height)
    {
        EXPECT_NE(renderer->acquireSurface(width, height), nullptr);
        return renderer->lastFrame();
    }
};

// The view used by the pixel probes: a viewport of 800 by 600 logical pixels and an extent
// of 760 by 560 units give a scale of 1 and offsets of 20, so the unit (x, y) lands at
// texture pixel (2 (20 + x), 2 (20 + 560 - y)) in a texture of 1600 by 1200 (t = 2).
constexpr double kExtentW = 760;
constexpr double kExtentH = 560;

// Starts a one-layer stream over the probe extent with a blue stroke and a red fill; the caller
// must then append exactly featureCount features.
Lcn1Bytes oneLayer(std::uint32_t code, float strokeWidth, float pointSize, std::uint32_t featureCount)
{
    Lcn1Bytes bytes;
    bytes.header(0, 0, kExtentW, kExtentH, 1).layer(featureCount, code, 1, kBlue, kRed, strokeWidth, pointSize);
    return bytes;
}

// Alpha is kept in the colour, but expectNear ignores it.
QColor at(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

// Each channel is checked separately, so a failure shows which channel is off and by how much.
void expectNear(const QColor& actual, const QColor& expected, int tolerance, const char* what)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << what;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << what;
}

// The background that uncovered pixels show, and the colour of the selection's ring and stroke.
const QColor kWhiteColor(255, 255, 255);
const QColor kGoldColor(255, 215, 0);

TEST(NativeMapRendererPixels, StrokeWidthsInTexturePixelsWithAQuarterPixelMinimum)
{
    struct Case {
        float strokeWidth;
        int blueLevel; // of the row the line covers, 0 = pure stroke colour
    };
    // A horizontal line at y = 280.25 lies on texture row 599, from 599 to 600.
    for (const Case& c : {Case{1.0F, 0}, Case{0.0F, 191}}) {
        // Texture y is 2 (20 + 560 - 280.25) = 599.5, so a 1 pixel line covers row 599 fully and
        // red stays at 0; width 0 is raised to 0.25 pixel and covers a quarter of the row, so red
        // blends to about 255 × 0.75 = 191 over white.
        ClockedRenderer r;
        Lcn1Bytes bytes = oneLayer(2, c.strokeWidth, 8, 1);
        bytes.feature(1, 2, 1).part({{100, 280.25}, {600, 280.25}});
        r.load(bytes);
        r.renderer->setViewport(1, 0, 0, 800, 600);
        const QImage image = r.frame(1600, 1200);
        // Column 800 is unit x 380, well inside the line from 100 to 600.
        const QColor line = at(image, 800, 599);
        EXPECT_NEAR(line.red(), c.blueLevel, 3) << c.strokeWidth;
        // Blue stays near 255 in both cases, since the stroke and the white background are both
        // full blue.
        EXPECT_NEAR(line.blue(), 255, 3) << c.strokeWidth;
        expectNear(at(image, 800, 598), kWhiteColor, 2, "row above");
        expectNear(at(image, 800, 600), kWhiteColor, 2, "row below");
    }
}

TEST(NativeMapRendererPixels, DotRadiiHalfThePointSizeWithAMinimumOfOneAndAHalf)
{
    struct Case {
        float pointSize;
        int insideOffset;  // pixel offset whose centre lies inside the radius
        int outsideOffset; // pixel offset whose centre lies beyond it by a pixel or more
    };
    // The dot at (380, 280) is centred on the corner of texture pixel (800, 600).
    for (const Case& c : {Case{8, 3, 5}, Case{2, 0, 2}}) {
        // Size 8 gives radius 4: pixel 803's centre lies 3.5 across and 0.5 down from the corner,
        // about 3.54 away, and pixel 805's lies 5.5 away. Size 2 would give radius 1 and is raised
        // to 1.5: pixel 800's centre is 0.71 away, pixel 802's 2.5.
        ClockedRenderer r;
        Lcn1Bytes bytes = oneLayer(1, 1, c.pointSize, 1);
        bytes.feature(1, 1, 1).part({{380, 280}});
        r.load(bytes);
        r.renderer->setViewport(1, 0, 0, 800, 600);
        const QImage image = r.frame(1600, 1200);
        // Mostly covered: a corner of the pixel may lie just outside the circle.
        expectNear(at(image, 800 + c.insideOffset, 600), QColor(255, 0, 0), 40, "inside right");
        expectNear(at(image, 799 - c.insideOffset, 600), QColor(255, 0, 0), 40, "inside left");
        expectNear(at(image, 800 + c.outsideOffset, 600), kWhiteColor, 3, "outside right");
        expectNear(at(image, 799 - c.outsideOffset, 600), kWhiteColor, 3, "outside left");
    }
}

TEST(NativeMapRendererPixels, SelectedDotGetsAGoldRingAtOnePointEightTimesItsRadius)
{
    ClockedRenderer r;
    // Two dots, ids 7 and 8, with stroke width 2 and point size 8.
    Lcn1Bytes bytes = oneLayer(1, 2, 8, 2);
    bytes.feature(7, 1, 1).part({{380, 280}});
    bytes.feature(8, 1, 1).part({{380, 200}}); // not selected: no ring
    r.load(bytes);
    r.renderer->setViewport(1, 0, 0, 800, 600);
    // The selection is a layer index and a feature id, here layer 0's feature 7.
    r.renderer->setSelection(0, 7);
    const QImage image = r.frame(1600, 1200);
    // Radius 4, ring radius 7.2 and width 3.6 (5.4 to 9).
    expectNear(at(image, 807, 600), kGoldColor, 3, "ring");
    expectNear(at(image, 792, 600), kGoldColor, 3, "ring left");
    expectNear(at(image, 804, 600), kWhiteColor, 3, "between dot and ring");
    expectNear(at(image, 802, 600), QColor(255, 0, 0), 3, "dot");
    // The other dot sits at texture y 760.
    expectNear(at(image, 807, 760), kWhiteColor, 3, "no ring around the other dot");
}

TEST(NativeMapRendererPixels, SelectedPolygonIsFilledStrokedThenStrokedInGoldAtTwoAndAHalfTimes)
{
    struct Case {
        std::int32_t selectedId;
        QColor edge;
    };
    // Square 100..300 in both axes: texture x from 240 to 640, y from 560 to 960.
    for (const Case& c : {Case{5, kGoldColor}, Case{6, QColor(0, 0, 255)}}) {
        // Id 5 selects the square; id 6 matches no feature, so the same square shows only its own
        // blue stroke.
        ClockedRenderer r;
        Lcn1Bytes bytes = oneLayer(3, 2, 8, 1);
        bytes.feature(5, 3, 1).part({{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}});
        r.load(bytes);
        r.renderer->setViewport(1, 0, 0, 800, 600);
        r.renderer->setSelection(0, c.selectedId);
        const QImage image = r.frame(1600, 1200);
        // Pixel 440 is the middle of 240..640 and row 760 the middle of 560..960.
        expectNear(at(image, 440, 760), QColor(255, 0, 0), 2, "fill");
        expectNear(at(image, 240, 760), c.edge, 3, "edge");
        // The gold stroke is 5 pixels wide (237.5 to 242.5), the layer's own 2 (239 to 241).
        if (c.selectedId == 5) {
            // Pixel 241's centre, 241.5, lies past the layer's own stroke but inside the gold, so
            // gold covers what would otherwise be fill.
            expectNear(at(image, 241, 760), kGoldColor, 3, "gold inside the edge");
            expectNear(at(image, 236, 760), kWhiteColor, 3, "outside the gold");
        } else {
            // Without a selection the same spot, pixel 242, shows the red fill.
            expectNear(at(image, 242, 760), QColor(255, 0, 0), 3, "fill inside the edge");
            expectNear(at(image, 237, 760), kWhiteColor, 3, "outside the stroke");
        }
    }
}

// A three by three grid of adjacent 100-unit squares in one layer, numbered row by row from
// 0; the middle one, 4, spans units 330..430 by 230..330: texture x 700..900, y 500..700.
Lcn1Bytes squareGrid()
{
    // oneLayer is told 9 features, matching the nine appended below.
    Lcn1Bytes bytes = oneLayer(3, 2, 8, 9);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const double x = 230 + 100 * column;
            const double y = 130 + 100 * row;
            // Ids run row × 3 + column, so id 4 is the middle square; each square starts where its
            // neighbour ends, so neighbours share edges.
            bytes.feature(row * 3 + column, 3, 1)
                .part({{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}, {x, y}});
        }
    }
    return bytes;
}

TEST(NativeMapRendererPixels, TheSelectionIsDrawnOverEveryFeatureAndLayerDrawnAfterIt)
{
    struct Probe {
        int x;
        int y;
        const char* where;
    };
    {
        // The neighbours drawn after the middle square share its right and bottom edges.
        ClockedRenderer r;
        // Square 4 is drawn before 5, 7 and 8, whose own strokes run along its right and bottom
        // edges. The gold spans 697.5..702.5 around x 700, so pixels 699 and 700 lie inside it and
        // also inside a neighbour's own stroke, 699..701; gold there shows the selection was
        // painted after every later feature.
        r.load(squareGrid());
        r.renderer->setViewport(1, 0, 0, 800, 600);
        r.renderer->setSelection(0, 4);
        const QImage image = r.frame(1600, 1200);
        // The gold stroke is 5 pixels wide around each edge, the neighbours' own 2.
        for (const Probe& p : {Probe{699, 600, "left"}, Probe{700, 600, "left"}, Probe{899, 600, "right"},
                               Probe{900, 600, "right"}, Probe{800, 499, "top"}, Probe{800, 500, "top"},
                               Probe{800, 699, "bottom"}, Probe{800, 700, "bottom"}})
            expectNear(at(image, p.x, p.y), kGoldColor, 3, p.where);
        expectNear(at(image, 800, 600), QColor(255, 0, 0), 2, "the middle's fill");
        // Pixel 1000 is inside square 5, to the right of the middle one.
        expectNear(at(image, 1000, 600), QColor(255, 0, 0), 2, "a neighbour's fill");
    }
    {
        // A dot of the first layer under a square of the second keeps its ring on top.
        ClockedRenderer r;
        // Two layers: the dot of layer 0 with a red fill, then a square in layer 1 with a black
        // stroke and a blue fill whose texture bounds, 640..960 by 440..760, cover the dot at
        // (800, 600).
        Lcn1Bytes bytes;
        bytes.header(0, 0, kExtentW, kExtentH, 2).layer(1, 1, 1, kBlue, kRed, 2, 8);
        bytes.feature(7, 1, 1).part({{380, 280}});
        bytes.layer(1, 3, 1, kBlack, kBlue, 1, 8);
        bytes.feature(1, 3, 1).part({{300, 200}, {460, 200}, {460, 360}, {300, 360}, {300, 200}});
        r.load(bytes);
        r.renderer->setViewport(1, 0, 0, 800, 600);
        // The selection is in layer 0, yet layer 1 is drawn after it.
        r.renderer->setSelection(0, 7);
        const QImage image = r.frame(1600, 1200);
        // Ring radius 7.2 and width 3.6 around texture pixel (800, 600).
        for (const Probe& p : {Probe{807, 600, "ring right"}, Probe{792, 600, "ring left"}})
            expectNear(at(image, p.x, p.y), kGoldColor, 3, p.where);
        // Pixel 802 lies inside the dot but shows the square's blue, so only the gold ring is
        // lifted above later layers, not the selected dot.
        expectNear(at(image, 802, 600), QColor(0, 0, 255), 3, "the square covers the dot itself");
    }
}

TEST(NativeMapRendererPixels, PointsLandOnTheirPixelAtTheLargestZoomOfALargeExtent)
{
    // 600 km of UTM coordinates at zoom 1e6: one texture pixel is about a millimetre.
    const double minX = 200000.0;
    const double minY = 4000000.0;
    const double size = 600000.0;
    const double dotX = minX + 543210.987654;
    const double dotY = minY + 432109.876543;
    // The scale is 560 / 600000 × 1e6, about 933.3 pixels per unit. The pan puts the dot, placed
    // at the centring offset plus its scaled distance from the minimum corner (y measured down
    // from the top), at the view centre (400, 300).
    ClockedRenderer r;
    Lcn1Bytes bytes;
    bytes.header(minX, minY, minX + size, minY + size, 1).layer(1, 1, 1, kBlack, kRed, 1, 8);
    bytes.feature(1, 1, 1).part({{dotX, dotY}});
    r.load(bytes);
    const double zoom = 1e6;
    const double s = std::min(560.0 / size, 760.0 / size) * zoom;
    const double panX = 400 - (800 - size * s) / 2 - (dotX - minX) * s;
    const double panY = 300 - (600 - size * s) / 2 - (minY + size - dotY) * s;
    r.renderer->setViewport(zoom, panX, panY, 800, 600);
    // The texture equals the viewport here, so one texture pixel per logical pixel.
    const QImage image = r.frame(800, 600);
    // Radius 4 around the corner of pixel (400, 300).
    for (const auto& [x, y] : {std::pair{401, 300}, {398, 299}, {400, 302}, {398, 297}})
        expectNear(at(image, x, y), QColor(255, 0, 0), 3, "dot");
    // Pixel 406's centre is 6.5 from the corner, beyond the radius of 4.
    expectNear(at(image, 406, 300), kWhiteColor, 3, "beyond the dot");
}

// Loads one line across the extent and draws the full frame that the load asks for.
void loadDiagonalAndDrawOnce(ClockedRenderer& r)
{
    // A code 2 line from corner to corner of the extent, the one feature that oneLayer was told.
    Lcn1Bytes bytes = oneLayer(2, 1, 8, 1);
    bytes.feature(1, 2, 1).part({{0, 0}, {760, 560}});
    r.load(bytes);
    // The frame tests rely on this first frame after the load being full, so later frames have a
    // full frame to build on.
    r.frame(320, 240);
}

TEST(NativeMapRendererFrames, QuickWhileTheViewChangesAndFullOnceStillFor55Milliseconds)
{
    ClockedRenderer r;
    loadDiagonalAndDrawOnce(r);
    ASSERT_EQ(r.renderer->lastFrameKind(), Kind::Full);

    // The view changes at 1000 ms. Frames drawn 10 and 40 ms later are quick and ask for another
    // frame. The frame at 60 ms comes after the 55 ms window, so it is full and asks for none, and
    // drawing stops once the view holds still.
    r.time->store(1000 * kMs);
    r.renderer->setViewport(2, 10, 0, 320, 240);
    struct Step {
        std::int64_t after;
        Kind kind;
        bool requestsNext;
    };
    for (const Step& step : {Step{10 * kMs, Kind::Quick, true}, Step{40 * kMs, Kind::Quick, true},
                             Step{60 * kMs, Kind::Full, false}}) {
        r.time->store(1000 * kMs + step.after);
        // framesRequested rising across a frame means that frame scheduled a follow-up.
        const std::uint64_t requested = r.renderer->framesRequested();
        r.frame(320, 240);
        EXPECT_EQ(r.renderer->lastFrameKind(), step.kind) << step.after;
        EXPECT_EQ(r.renderer->framesRequested() > requested, step.requestsNext) << step.after;
    }
}

TEST(NativeMapRendererFrames, SelectionLoadOrNewSizeDuringPanningForcesAFullFrame)
{
    ClockedRenderer r;
    loadDiagonalAndDrawOnce(r);
    std::int64_t time = 0;
    // Each pan moves the clock on 5 ms, sets a pan value never used before at that time, then
    // leaves the clock 1 ms later, so the next frame falls inside the quick window.
    const auto pan = [&] {
        time += 5 * kMs;
        r.time->store(time);
        r.renderer->setViewport(1, static_cast<double>(time / kMs), 0, 320, 240);
        r.time->store(time + kMs);
    };
    pan();
    r.frame(320, 240);
    EXPECT_EQ(r.renderer->lastFrameKind(), Kind::Quick);
    pan();
    // Changing the selection while panning makes the next frame full.
    r.renderer->setSelection(0, 1);
    r.frame(320, 240);
    EXPECT_EQ(r.renderer->lastFrameKind(), Kind::Full) << "selection";
    pan();
    r.frame(320, 240);
    EXPECT_EQ(r.renderer->lastFrameKind(), Kind::Quick) << "panning again";
    pan();
    // 330 wide differs from the earlier 320, so the renderer needs new targets.
    r.frame(330, 240);
    EXPECT_EQ(r.renderer->lastFrameKind(), Kind::Full) << "new targets hold no frame yet";
    pan();
    // The device loses its target at the end of the next frame, so that frame, which would have
    // been quick, is expected to come out full.
    r.renderer->device().loseTargetOnNextEnd();
    r.frame(330, 240);
    EXPECT_EQ(r.renderer->lastFrameKind(), Kind::Full) << "a quick frame that lost its target";
}

TEST(NativeMapRendererFrames, QuickFrameShiftsAndScalesTheLastFullFrame)
{
    ClockedRenderer r;
    Lcn1Bytes bytes = oneLayer(1, 1, 8, 1);
    bytes.feature(1, 1, 1).part({{380, 280}});
    r.load(bytes);
    // At scale 1 the dot lands at (400, 300) of an 800 by 600 texture.
    r.renderer->setViewport(1, 0, 0, 800, 600);
    r.frame(800, 600);
    r.renderer->setViewport(1, 100, 50, 800, 600);
    // The view changed with the clock still at 0, so a frame at 10 ms is quick, and a pan of (100,
    // 50) moves the dot to (500, 350).
    r.time->store(10 * kMs);
    const QImage image = r.frame(800, 600);
    ASSERT_EQ(r.renderer->lastFrameKind(), Kind::Quick);
    // The dot at (400, 300) moved by the pan.
    expectNear(at(image, 500, 350), QColor(255, 0, 0), 3, "dot moved");
    expectNear(at(image, 400, 300), kWhiteColor, 3, "old place");
}

TEST(NativeMapRendererFrames, EmptySizeGivesOnePixelAndALostTargetIsRebuilt)
{
    ClockedRenderer r;
    // A zero size still yields a surface, 1 by 1.
    const platform::PixelBuffer* surface = r.renderer->acquireSurface(0, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 1U);
    EXPECT_EQ(surface->height, 1U);

    Lcn1Bytes bytes = oneLayer(1, 1, 8, 1);
    bytes.feature(1, 1, 1).part({{380, 280}});
    r.load(bytes);
    r.renderer->setViewport(1, 0, 0, 800, 600);
    // The target is lost during the next acquire; the frame after it must rebuild the target and
    // draw in full, with the dot at its usual place.
    r.renderer->device().loseTargetOnNextEnd();
    r.renderer->acquireSurface(800, 600);
    const QImage image = r.frame(800, 600);
    EXPECT_EQ(r.renderer->lastFrameKind(), Kind::Full);
    expectNear(at(image, 400, 300), QColor(255, 0, 0), 3, "drawn after the rebuild");
}

// A mixed layer set: lines, polygons with holes and dots at several widths.
Lcn1Bytes randomLayers()
{
    // A fixed seed, so every call builds the same stream and tests can compare frames from
    // separate renderers.
    std::mt19937 random(11);
    // Positions start between -50 and 810 and walk 40 units per step, past the 760 by 560 extent,
    // so some features cross the view's edges.
    std::uniform_real_distribution<double> where(-50, 810);
    std::uniform_real_distribution<double> step(-40, 40);
    Lcn1Bytes bytes;
    bytes.header(0, 0, kExtentW, kExtentH, 4);
    const struct {
        std::uint32_t code;
        float width;
        float size;
    } layers[] = {{3, 1.0F, 4}, {2, 0.0F, 4}, {2, 3.0F, 4}, {1, 1.5F, 9}};
    for (const auto& layer : layers) {
        // Both colours are translucent, so overlaps and drawing order show in the blended pixels.
        bytes.layer(300, layer.code, 1, 0xC0123456, 0x80FF8800, layer.width, layer.size);
        for (int f = 0; f < 300; ++f) {
            // Each feature has two parts of six points, so each polygon gets a second ring.
            bytes.feature(f, layer.code, 2);
            for (int part = 0; part < 2; ++part) {
                double x = where(random);
                double y = where(random);
                std::vector<std::pair<double, double>> points;
                for (int i = 0; i < 6; ++i) {
                    points.emplace_back(x, y);
                    x += step(random);
                    y += step(random);
                }
                // Parts are written by hand as a point count followed by x, y pairs.
                bytes.u32(static_cast<std::uint32_t>(points.size()));
                for (const auto& [px, py] : points)
                    bytes.f64(px).f64(py);
            }
        }
    }
    return bytes;
}

TEST(NativeMapRendererBands, BandedFrameEqualsOnePass)
{
    const Lcn1Bytes bytes = randomLayers();
    struct View {
        double zoom;
        double panX;
        double panY;
        std::int32_t selectedFeature;
    };
    for (const View& view : {View{1, 0, 0, 3}, View{8, -300, 200, 17}, View{0.5, 37.3, -11.9, -1}}) {
        QImage images[2];
        // One band against seven; 1203 rows leave a remainder of 6 when split in 7, so the bands
        // cannot all be the same height.
        const std::size_t bands[2] = {1, 7};
        for (int i = 0; i < 2; ++i) {
            ClockedRenderer r(bands[i]);
            r.load(bytes);
            r.renderer->setViewport(view.zoom, view.panX, view.panY, 800, 600);
            // Feature ids run 0..299, so -1 selects nothing in the third view.
            r.renderer->setSelection(2, view.selectedFeature);
            images[i] = r.frame(1600, 1203);
        }
        // QImage equality compares every pixel, so banding must give bit-identical output.
        EXPECT_TRUE(images[0] == images[1]) << "zoom " << view.zoom;
    }
}

// The texture pixels that the points of one feature land on, in the view of the pixel probes.
QRect pointBounds(const Lcn1Bytes& bytes, std::size_t layer, std::uint32_t id)
{
    // Decodes the stream again to find the feature's points.
    const NativeMapReadResult read = NativeMapStreamReader::read(bytes.span());
    EXPECT_TRUE(read.ok());
    // The bounds start inverted, so the first point found sets all four.
    double minX = 1e9;
    double minY = 1e9;
    double maxX = -1e9;
    double maxY = -1e9;
    const NativeMapLayer& found = read.data.layers.at(layer);
    for (const NativeMapFeature& feature : found.features()) {
        if (feature.id != id)
            continue;
        for (const NativeMapPoint& point : found.pointsOf(feature)) {
            // The probe view's mapping: offset 20, y flipped within the 560-unit extent, and both
            // doubled for the texture.
            const double x = 2 * (20 + point.x);
            const double y = 2 * (20 + kExtentH - point.y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // toAlignedRect rounds outwards to whole pixels.
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).toAlignedRect();
}

TEST(NativeMapRendererPixels, TheSelectionChangesNothingBeyondTheReachOfItsGoldStroke)
{
    const Lcn1Bytes bytes = randomLayers();
    // A fresh renderer for every frame, so no state carries over between the frames compared.
    const auto frameWith = [&bytes](std::int32_t layer, std::int32_t feature) {
        ClockedRenderer r;
        r.load(bytes);
        r.renderer->setViewport(1, 0, 0, 800, 600);
        r.renderer->setSelection(layer, feature);
        return r.frame(1600, 1200);
    };
    // Layer -1 and feature -1 give the unselected baseline.
    const QImage none = frameWith(-1, -1);
    EXPECT_TRUE(frameWith(2, 100000) == none) << "a selection that matches no feature";
    EXPECT_TRUE(frameWith(7, 3) == none) << "a selection in no layer";

    // Feature 17 of layer 2, a line 3 pixels wide: its gold is 7.5 wide, mitred up to five
    // widths from a vertex, so it paints within 40 texture pixels of its points.
    const QImage selected = frameWith(2, 17);
    // The points' bounds, widened by the 40 pixels of reach.
    const QRect reach = pointBounds(bytes, 2, 17).adjusted(-40, -40, 40, 40);
    int changed = 0;
    for (int y = 0; y < none.height(); ++y) {
        for (int x = 0; x < none.width(); ++x) {
            if (none.pixel(x, y) == selected.pixel(x, y))
                continue;
            ++changed;
            // Any changed pixel outside the reach fails at once.
            ASSERT_TRUE(reach.contains(x, y)) << x << ", " << y;
        }
    }
    // At least one pixel must change, or the test would pass even if the selection drew nothing.
    EXPECT_GT(changed, 0);
}

TEST(NativeMapRendererLoads, DataPreparedOnAnotherThreadDrawsAsTheStreamItself)
{
    const Lcn1Bytes bytes = randomLayers();
    // Each call decodes and builds the grids afresh, giving the two renderers independent copies
    // of the same data.
    auto decoded = [&] {
        NativeMapReadResult read = NativeMapStreamReader::read(bytes.span());
        EXPECT_TRUE(read.ok());
        read.data.buildGrids();
        return std::move(read.data);
    };
    ClockedRenderer direct;
    direct.renderer->replaceData(decoded());
    ClockedRenderer prepared;
    // The preparer holds nothing of its renderer, so it may run after it has gone.
    NativeMapDataPreparer preparer = ClockedRenderer().renderer->dataPreparer();
    ASSERT_TRUE(preparer);
    std::shared_ptr<NativeMapPreparedData> scene;
    // The thread is joined before scene is read, so its write is complete by then.
    std::thread([&] { scene = preparer(decoded()); }).join();
    prepared.renderer->replacePrepared(std::move(scene));
    for (ClockedRenderer* r : {&direct, &prepared}) {
        r->renderer->setViewport(2, -120, 40, 800, 600);
        r->renderer->setSelection(1, 5);
    }
    // Both renderers draw the same view and selection, so their frames must match pixel for pixel.
    EXPECT_TRUE(direct.frame(1600, 1200) == prepared.frame(1600, 1200));
}

TEST(NativeMapRendererTeardown, DestroyedWhileFramesSettersAndLoadsRun)
{
    const Lcn1Bytes bytes = randomLayers();
    for (int round = 0; round < 3; ++round) {
        // Declared before the renderer, so it outlives the renderer in each round.
        platform::TextureRegistrar textures;
        auto renderer = std::make_unique<NativeMapRenderer>(&textures);
        // With a registrar the renderer has a texture id.
        ASSERT_GE(renderer->textureId(), 0);
        textures.setFrameSize(renderer->textureId(), 400, 300);
        std::atomic<bool> stop{false};
        // Changes viewport, selection and basemap mode as fast as it can until told to stop.
        std::thread setters([&] {
            for (int i = 0; !stop; ++i) {
                renderer->setViewport(1 + i % 5, i % 17, 0, 400, 300);
                renderer->setSelection(0, i % 7);
                if (i % 9 == 0)
                    renderer->setBasemapMode(i % 2 == 0);
            }
        });
        // Reloads the same stream over and over alongside the setters.
        std::thread loads([&] {
            while (!stop)
                renderer->loadData(bytes.span());
        });
        // Rounds last 50, 70 and 90 ms, so destruction lands at different points in the work.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 20 * round));
        // Both threads are stopped and joined before the reset, so the only work still running
        // then is the renderer's own; the test passes if destruction neither crashes nor hangs.
        stop = true;
        setters.join();
        loads.join();
        // The raster thread is still drawing the frames the setters asked for.
        renderer.reset();
    }
}

} // namespace
} // namespace formloom
