/*
 * Checks the animated brand mark, from its static drawing helpers up to the live widget. Worked
 * numbers pin the rotating globe's continent transform, the wrapping of meridians, and the sizes
 * of the continent table. They also pin the dotted world grid's order and placement, and the
 * canvas transform that fits the 70-unit mark into a widget. Rendered images are checked for
 * transparency outside the circle, for ring differences by theme and for movement with the phase.
 * The widget test shows a host, records repaint areas through an event filter while the globe
 * turns, then compares the widget's grab with a standalone render.
 */
#include "widgets/branding/animated_lumecarta_header.h"

#include <QDir>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace formloom;

namespace {

// Records the areas a widget is asked to repaint.
class PaintRecorder : public QObject {
public:
    // The filter returns false, so every paint event still reaches the widget; it only records the
    // rectangle.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            areas.append(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    // These are the rectangles of all paint events seen since the last clear.
    QList<QRect> areas;
};

} // namespace

TEST(RotatingGlobePainter, ContinentsDriftRightAndNarrowTwicePerTurn)
{
    // The box is 37 units wide, so x narrows about its centre at 18.5 and each copy sits one box
    // width apart.
    const QSizeF box(37, 37);
    const QPointF corner(10, 30); // a table corner in box units
    struct Case {
        double phase;
        double narrowing;
        double shift; // in box widths, for the middle copy
    };
    // Narrowing is 1 at phases 0, 0.5 and 1 and 0.88 at 0.25. For the middle copy at phase 0.25,
    // corner x 10 maps to 18.5 + 0.88 × (10 - 18.5) + 0.25 × 37 = 20.27.
    const Case cases[] = {
        {0.0, 1.0, 0.0},
        {0.25, 0.88, 0.25},
        {0.5, 1.0, 0.5},
        {1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RotatingGlobePainter::continentNarrowing(c.phase), c.narrowing, 1e-12) << c.phase;
        for (const int copy : {-1, 0, 1}) {
            const QPointF mapped = RotatingGlobePainter::continentTransform(c.phase, box, copy).map(corner);
            const double expectedX = 18.5 + c.narrowing * (corner.x() - 18.5) + (copy + c.shift) * 37;
            EXPECT_NEAR(mapped.x(), expectedX, 1e-9) << c.phase << " copy " << copy;
            // Only x changes: the transform neither scales nor shifts y.
            EXPECT_DOUBLE_EQ(mapped.y(), corner.y());
        }
    }
    // At phase 0 the middle copy stands exactly at the table's positions.
    EXPECT_TRUE(RotatingGlobePainter::continentTransform(0.0, box, 0).isIdentity());
    // A whole turn brings the three copies back where they started.
    EXPECT_NEAR(RotatingGlobePainter::continentTransform(1.0, box, -1).map(corner).x(), corner.x(), 1e-9);
}

TEST(RotatingGlobePainter, MeridiansStayOnTheBoxAndTheTableHasItsCorners)
{
    for (const double phase : {0.0, 0.3, 0.99}) {
        // Indices from -3 to 5 go past either side of the 40-unit box, yet each result must wrap
        // into [0, 40).
        for (int i = -3; i <= 5; ++i) {
            const double x = RotatingGlobePainter::meridianX(i, phase, 40);
            EXPECT_GE(x, 0);
            EXPECT_LT(x, 40);
        }
    }
    EXPECT_DOUBLE_EQ(RotatingGlobePainter::meridianX(-3, 0.0, 40), 10); // -30 brought into [0, 40)
    // The continent table holds 13 outlines and 111 points in box units. Its x reaches 1.04, just
    // past the box's unit width.
    const auto continents = RotatingGlobePainter::continents();
    ASSERT_EQ(continents.size(), 13u);
    const size_t expected[] = {16, 7, 11, 6, 9, 11, 5, 14, 5, 5, 7, 4, 11};
    size_t total = 0;
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    for (size_t i = 0; i < continents.size(); ++i) {
        EXPECT_EQ(continents[i].size(), expected[i]) << i;
        total += continents[i].size();
        for (const QPointF& p : continents[i]) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    EXPECT_EQ(total, 111u);
    EXPECT_DOUBLE_EQ(minX, 0.0);
    EXPECT_DOUBLE_EQ(maxX, 1.04);
    EXPECT_DOUBLE_EQ(minY, 0.05);
    EXPECT_DOUBLE_EQ(maxY, 0.97);
}

TEST(ReferenceDottedWorldPainter, LandCellsOnAThreeDegreeGridFromTheSouth)
{
    // The points are land cells in whole degrees, about 1677 of them, each a multiple of 3, with
    // longitude in [-180, 180) and latitude in [-60, 84].
    const auto points = ReferenceDottedWorldPainter::points();
    EXPECT_NEAR(static_cast<double>(points.size()), 1677.0, 40.0);
    std::set<std::pair<int, int>> seen;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPoint p = points[i];
        EXPECT_EQ(p.x() % 3, 0);
        EXPECT_EQ(p.y() % 3, 0);
        EXPECT_GE(p.x(), -180);
        EXPECT_LT(p.x(), 180);
        EXPECT_GE(p.y(), -60);
        EXPECT_LE(p.y(), 84);
        if (i > 0) {
            const QPoint q = points[i - 1];
            // Each point must come after the previous one by latitude, then by longitude, starting
            // in the south; this strict order also rules out repeats.
            EXPECT_TRUE(q.y() < p.y() || (q.y() == p.y() && q.x() < p.x())) << i;
        }
        seen.insert({p.x(), p.y()});
    }
    EXPECT_EQ(seen.size(), points.size());
    // Some land where land is, and open ocean where it is not.
    EXPECT_TRUE(seen.count({18, 0}));    // central Africa
    EXPECT_TRUE(seen.count({-60, -12})); // Brazil
    EXPECT_TRUE(seen.count({90, 60}));   // Siberia
    EXPECT_FALSE(seen.count({-150, 0})); // the Pacific
    EXPECT_FALSE(seen.count({-30, 30})); // the Atlantic

    // The band from 85 north to 60 south fills the box.
    EXPECT_EQ(ReferenceDottedWorldPainter::position(QPoint(-180, 85), QSizeF(360, 145)), QPointF(0, 0));
    EXPECT_EQ(ReferenceDottedWorldPainter::position(QPoint(180, -60), QSizeF(360, 145)), QPointF(360, 145));
    // The radius is the same 0.85 at widths 300 and 414, and 2.05 at width 1000.
    EXPECT_DOUBLE_EQ(ReferenceDottedWorldPainter::dotRadius(300), 0.85);
    EXPECT_DOUBLE_EQ(ReferenceDottedWorldPainter::dotRadius(414), 0.85);
    EXPECT_DOUBLE_EQ(ReferenceDottedWorldPainter::dotRadius(1000), 2.05);
}

TEST(AnimatedLumecartaMark, CanvasScalesByTheShorterSideAndCentres)
{
    // The mark is drawn on a 70 by 70 canvas, scaled by the shorter side over 70.
    const QTransform square = AnimatedLumecartaMark::canvasTransform(QSizeF(40, 40));
    EXPECT_DOUBLE_EQ(square.m11(), 40.0 / 70.0);
    EXPECT_EQ(square.map(QPointF(70, 70)), QPointF(40, 40));
    const QTransform wide = AnimatedLumecartaMark::canvasTransform(QSizeF(100, 40));
    EXPECT_DOUBLE_EQ(wide.m11(), 40.0 / 70.0);
    EXPECT_DOUBLE_EQ(wide.m22(), 40.0 / 70.0);
    // For 100 by 40, the 40 px square is centred, leaving (100 - 40) / 2 = 30 on the left. Canvas
    // (35, 35) then maps to 30 + 20 = 50 and 20.
    EXPECT_EQ(wide.map(QPointF(0, 0)), QPointF(30, 0));
    EXPECT_EQ(wide.map(QPointF(35, 35)), QPointF(50, 20));
}

TEST(AnimatedLumecartaMark, RenderedMarkIsRoundAndTransparentOutsideItsCircle)
{
    // The images are saved for inspection, so the output folder is created first.
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        const QImage image = AnimatedLumecartaMark::render(QSize(140, 140), 0.1, b);
        image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/mark_%1.png").arg(b == Brightness::light ? "light" : "dark"));
        int outsideOpaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Distance is measured from each pixel's centre to the image centre (70, 70); any
                // non-transparent pixel beyond radius 70 counts as a fault.
                const double d = std::hypot(x + 0.5 - 70, y + 0.5 - 70);
                if (d > 70 && qAlpha(image.pixel(x, y)) != 0)
                    ++outsideOpaque;
            }
        }
        EXPECT_EQ(outsideOpaque, 0);
        // The globe shows through the open centre, the ring covers its edge.
        EXPECT_EQ(qAlpha(image.pixel(70, 70)), 255);
        // (70, 25) lies 45 px above the centre, under the ring, and must be opaque.
        EXPECT_EQ(qAlpha(image.pixel(70, 70 - 45)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
    // The ring differs by theme; the globe does not.
    const QImage light = AnimatedLumecartaMark::ringImage(QSize(140, 140), Brightness::light);
    const QImage dark = AnimatedLumecartaMark::ringImage(QSize(140, 140), Brightness::dark);
    EXPECT_NE(light, dark);
    EXPECT_EQ(qAlpha(light.pixel(70, 70)), 0) << "the ring's centre is open";
    // The ring's centre is open, so the centre pixel shows only the globe and must match across
    // themes.
    EXPECT_EQ(AnimatedLumecartaMark::render(QSize(140, 140), 0.1, Brightness::light).pixel(70, 70),
              AnimatedLumecartaMark::render(QSize(140, 140), 0.1, Brightness::dark).pixel(70, 70));
    // The globe moves with the phase.
    EXPECT_NE(AnimatedLumecartaMark::render(QSize(140, 140), 0.0, Brightness::light),
              AnimatedLumecartaMark::render(QSize(140, 140), 0.25, Brightness::light));
}

TEST(AnimatedLumecartaMark, TurnsWhileShownAndRepaintsOnlyTheGlobe)
{
    QWidget host;
    host.resize(200, 200);
    // The mark is owned by host and is deleted with it.
    auto* mark = new AnimatedLumecartaMark(&host);
    mark->setGeometry(10, 10, 106, 106);
    // The mark turns only once its window is exposed.
    EXPECT_FALSE(mark->isTurning());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(mark->isTurning());
    PaintRecorder recorder;
    mark->installEventFilter(&recorder);
    // Let the first full paint go by before looking at what the turning repaints.
    QTest::qWait(50);
    recorder.areas.clear();
    const double before = mark->phase();
    QTest::qWait(250);
    EXPECT_GT(mark->phase(), before);
    ASSERT_FALSE(recorder.areas.isEmpty());
    // The globe rectangle is mapped through the widget's canvas transform and rounded outward to
    // whole pixels; every repaint after the first must fit inside it.
    const QRect globe = AnimatedLumecartaMark::canvasTransform(QSizeF(106, 106))
                            .mapRect(AnimatedLumecartaMark::kGlobeRect)
                            .toAlignedRect();
    for (const QRect& area : recorder.areas)
        EXPECT_TRUE(globe.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();

    // Hiding stops the turning, so the phase stays fixed across the wait that follows.
    mark->hide();
    EXPECT_FALSE(mark->isTurning());
    const double stopped = mark->phase();
    QTest::qWait(60);
    EXPECT_DOUBLE_EQ(mark->phase(), stopped);

    // The widget draws the same mark as the renderer, from its cached layers.
    const QImage shown = mark->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shown.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/mark_widget.png"));
    const QImage rendered = AnimatedLumecartaMark::render(QSize(106, 106), mark->phase(), Brightness::light);
    // Inside the globe, where neither image shows what lies behind the mark.
    int differing = 0;
    int compared = 0;
    for (int y = 0; y < 106; ++y) {
        for (int x = 0; x < 106; ++x) {
            // Only pixels within 26 px of the centre (53, 53) are compared, since the globe covers
            // them in both images.
            if (std::hypot(x + 0.5 - 53, y + 0.5 - 53) > 26)
                continue;
            ++compared;
            // A pixel counts as differing when its green values are more than 40 apart; fewer than
            // one in twenty may differ.
            differing += qAbs(qGreen(shown.pixel(x, y)) - qGreen(rendered.pixel(x, y))) > 40;
        }
    }
    EXPECT_LT(differing, compared / 20);

    // The filter is removed before the recorder, declared after the host, is destroyed, so the
    // mark no longer sends it events.
    mark->removeEventFilter(&recorder);
}
