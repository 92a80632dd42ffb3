// Stretching a frame by its nearest pixels, against what the toolkit's own unsmoothed
// stretch shows.
#include "screens/data_viewer/map/nearest_scaled_image.h"

#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// Each pixel differs by position, the blue value alternates like a checkerboard, and alpha 128 + x
// keeps every pixel partly transparent. The values are premultiplied to match the format.
QImage checker(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qPremultiply(qRgba(x * 40 % 256, y * 60 % 256, (x + y) % 2 ? 200 : 20, 128 + x)));
    return image;
}

} // namespace

TEST(NearestScaledPart, MatchesTheToolkitsUnsmoothedStretch)
{
    const QImage image = checker(6, 5);
    struct Case {
        QRectF target;
        QRect visible;
    };
    // The cases cover an exact double, an offset target, one reaching past the top left, a shrink
    // with a fractional bottom, and a window inside the target.
    for (const Case& c : {Case{{0, 0, 12, 10}, {0, 0, 12, 10}}, Case{{3, 2, 24, 20}, {0, 0, 30, 25}},
                          Case{{-7, -4, 18, 15}, {0, 0, 9, 9}}, Case{{2, 1, 3, 2.5}, {0, 0, 8, 6}},
                          Case{{1, 1, 30, 25}, {10, 5, 7, 6}}}) {
        QImage expected(c.visible.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            // The translation puts the visible rect's top left at the expected image's (0, 0), the
            // frame nearestScaledPart returns in.
            painter.translate(-c.visible.topLeft());
            painter.drawImage(c.target, image);
        }
        const QImage part = nearestScaledPart(image, c.target, c.visible);
        ASSERT_EQ(part.size(), c.visible.size());
        int differing = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                differing += part.pixel(x, y) != expected.pixel(x, y);
        // A target with fractional edges may cover its edge pixels differently; nothing else differs.
        const QRectF& t = c.target;
        const bool wholeEdges = t.left() == std::floor(t.left()) && t.top() == std::floor(t.top()) &&
                                t.right() == std::floor(t.right()) && t.bottom() == std::floor(t.bottom());
        const QRect covered = t.toAlignedRect();
        // Example: target (2, 1, 3, 2.5) has its bottom at 3.5. Its aligned rect is 3 × 3, so up
        // to 2 × (3 + 3) = 12 pixels may differ.
        const int edgePixels = wholeEdges ? 0 : 2 * (covered.width() + covered.height());
        EXPECT_LE(differing, edgePixels) << c.target.x() << "," << c.target.y() << " " << c.target.width() << "x"
                                         << c.target.height();
    }
    // Outside the target everything is transparent.
    const QImage outside = nearestScaledPart(image, QRectF(100, 100, 12, 10), QRect(0, 0, 8, 8));
    // 0 is fully transparent black.
    EXPECT_EQ(outside.pixel(3, 3), 0u);
    // An empty target draws nothing.
    EXPECT_EQ(nearestScaledPart(image, QRectF(0, 0, 0, 10), QRect(0, 0, 4, 4)).pixel(1, 1), 0u);
}
