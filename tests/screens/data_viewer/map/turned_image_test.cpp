// Turning an image bilinearly onto whole pixels, against the toolkit's smooth transformed
// drawing, and split into boxes.
#include "screens/data_viewer/map/turned_image.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A premultiplied image with a transparent border of two pixels and varied content inside,
// opaque with a translucent block; `step` is how much neighbouring pixels differ.
QImage bordered(int width, int height, int step = 37)
{
    // The two-pixel transparent border means samples near the edge blend towards transparency, as
    // sampledAt does beyond the image. The translucent block covers the lower-right quarter; at 41
    // by 17 that is x > 20 and y > 8.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x)
            image.setPixel(x, y,
                           qPremultiply(qRgba((x * step) % 256, (y * step * 3 / 2) % 256, ((x + y) * step) % 256,
                                              x > width / 2 && y > height / 2 ? 120 : 255)));
    return image;
}

// The premultiplied channels of an image pixel.
QRgb premultipliedPixel(const QImage& image, int x, int y)
{
    // Reads the stored 32-bit word as it is, so the channels stay premultiplied; x and y must lie
    // inside the image.
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The bilinear sample of `image` at `p` (pixel centres at .5), reading transparent beyond it.
QRgb sampledAt(const QImage& image, QPointF p)
{
    // The half-pixel shift puts pixel centres on whole numbers: p.x = 3.5 gives u = 3, weight 1
    // for column 3 and 0 for column 4.
    const double u = p.x() - 0.5;
    const double v = p.y() - 0.5;
    // floor, not truncation, so a point left of the first centre (u = -0.3) picks column -1. That
    // column is skipped as transparent, and column 0 still gets weight 0.7.
    const int column = static_cast<int>(std::floor(u));
    const int row = static_cast<int>(std::floor(v));
    double channels[4] = {0, 0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int x = column + dx;
            const int y = row + dy;
            // Neighbours outside the image add nothing, the same as a transparent pixel.
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                continue;
            // With f = u - column, the left neighbour weighs 1 - f and the right one f, multiplied
            // by the same split vertically. u = 3.25 gives 0.75 to column 3 and 0.25 to column 4.
            const double weight = (dx ? u - column : 1.0 - (u - column)) * (dy ? v - row : 1.0 - (v - row));
            const QRgb premultiplied = premultipliedPixel(image, x, y);
            channels[0] += weight * qRed(premultiplied);
            channels[1] += weight * qGreen(premultiplied);
            channels[2] += weight * qBlue(premultiplied);
            channels[3] += weight * qAlpha(premultiplied);
        }
    // The weights sum to at most one, so each rounded channel stays within 0 to 255.
    return qRgba(int(std::lround(channels[0])), int(std::lround(channels[1])), int(std::lround(channels[2])),
                 int(std::lround(channels[3])));
}

// The source centre maps to `centre`: points are first shifted by half the size, then rotated,
// then moved to `centre`.
QTransform turnedAbout(QPointF centre, double degrees, QSize size)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-size.width() / 2.0, -size.height() / 2.0);
    return t;
}

// The error measure used throughout: the largest absolute difference over the four channels.
int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

TEST(DrawTurnedBilinear, SamplesEachPixelCentreBilinearlyAtEveryAngle)
{
    // Odd sizes and a fractional centre keep target pixel centres off source pixel centres at most
    // angles.
    const QImage source = bordered(41, 17);
    const QRect box(0, 0, 64, 64);
    for (const double degrees : {0.0, 7.5, 30.0, 45.0, 90.0, 133.0, 180.0, 211.0, 270.0, 359.0}) {
        const QTransform transform = turnedAbout(QPointF(31.3, 32.6), degrees, source.size());
        const QTransform inverse = transform.inverted();
        QImage turned(box.size(), QImage::Format_ARGB32_Premultiplied);
        turned.fill(Qt::transparent);
        // The target origin is the box's top left, so the box covers the whole target and Replace
        // writes every pixel in it.
        drawTurnedBilinear(source, source.size(), transform, turned, box.topLeft(), box, TurnedDraw::Replace);
        int largest = 0;
        int opaque = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QRgb got = premultipliedPixel(turned, x, y);
                // The reference maps each target pixel centre back into the source and samples it
                // there in floating point.
                const QRgb want = sampledAt(source, inverse.map(QPointF(x + 0.5, y + 0.5)));
                largest = std::max(largest, largestChannelDifference(got, want));
                opaque += qAlpha(got) == 255;
            }
        // Weights in 256ths of a pixel, each step rounded down.
        EXPECT_LE(largest, 2) << degrees << " degrees";
        // Requires more than 200 of the 4096 pixels to be fully opaque, so the image must actually
        // land inside the box.
        EXPECT_GT(opaque, 200) << degrees << " degrees";
    }
}

TEST(DrawTurnedBilinear, TurnsAsTheToolkitsSmoothDrawingDoes)
{
    // The toolkit weighs in 16ths of a pixel: across the edge of the translucent block that
    // is a few steps of colour off, where a half-pixel shift would be tens.
    const QImage source = bordered(41, 17, 3);
    const QRect box(0, 0, 64, 64);
    for (const double degrees : {7.5, 45.0, 90.0, 211.0, 359.0}) {
        const QTransform transform = turnedAbout(QPointF(31.3, 32.6), degrees, source.size());
        QImage expected(box.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            // SmoothPixmapTransform makes QPainter sample bilinearly rather than take the nearest
            // pixel.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setTransform(transform);
            painter.drawImage(QPointF(), source);
        }
        QImage turned(box.size(), QImage::Format_ARGB32_Premultiplied);
        turned.fill(Qt::transparent);
        drawTurnedBilinear(source, source.size(), transform, turned, box.topLeft(), box, TurnedDraw::Replace);
        int largest = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                largest = std::max(largest, largestChannelDifference(premultipliedPixel(turned, x, y),
                                                                     premultipliedPixel(expected, x, y)));
        EXPECT_LE(largest, 12) << degrees << " degrees";
    }
}

TEST(DrawTurnedBilinear, BoxesThatSplitAnAreaGiveThePixelsOfTheWhole)
{
    const QImage source = bordered(53, 21);
    // The parts tile the whole area, which starts at a negative x. The left 33 columns form one
    // part. The rest is split at y = 48 into 41 and 39 rows. A single pixel inside the first part
    // is added.
    const QRect whole(-20, 7, 90, 80);
    const QTransform transform = turnedAbout(QPointF(25.2, 46.9), 37.0, source.size());
    QImage expected(whole.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    drawTurnedBilinear(source, source.size(), transform, expected, whole.topLeft(), whole, TurnedDraw::Replace);
    for (const QRect& part : {QRect(-20, 7, 33, 80), QRect(13, 7, 57, 41), QRect(13, 48, 57, 39), QRect(0, 30, 1, 1)}) {
        QImage piece(part.size(), QImage::Format_ARGB32_Premultiplied);
        piece.fill(Qt::transparent);
        drawTurnedBilinear(source, source.size(), transform, piece, part.topLeft(), part, TurnedDraw::Replace);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                ASSERT_EQ(piece.pixel(x, y), expected.pixel(part.x() + x - whole.x(), part.y() + y - whole.y()))
                    << part.x() << "," << part.y() << " at " << x << "," << y;
    }
}

TEST(DrawTurnedBilinear, DrawsNothingForTransformsItCannotSample)
{
    const QImage source = bordered(20, 10);
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    // The transforms are a matrix that cannot be inverted, a scale where one target pixel spans
    // ten thousand source pixels, and a shift of ten million pixels; none may draw anything.
    for (const QTransform& t :
         {QTransform(0, 0, 0, 0, 3, 3), QTransform::fromScale(1e-4, 1e-4), QTransform::fromTranslate(1e7, 0)}) {
        target.fill(Qt::transparent);
        // Over onto a transparent target, so any drawn pixel would leave a nonzero value.
        drawTurnedBilinear(source, source.size(), t, target, QPoint(), QRect(0, 0, 16, 16), TurnedDraw::Over);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(target.pixel(x, y), 0u);
    }
}

TEST(DrawTurnedBilinear, DrawnOverAFrameAsTheSampledImageDrawnOverIt)
{
    const QImage source = bordered(37, 19);
    const QTransform transform = turnedAbout(QPointF(20.4, 18.2), 152.0, source.size());
    QImage background(40, 36, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y, qPremultiply(qRgba(x * 6, y * 7, 90, 100 + x + y)));
    QImage sampled(background.size(), QImage::Format_ARGB32_Premultiplied);
    sampled.fill(Qt::transparent);
    drawTurnedBilinear(source, source.size(), transform, sampled, QPoint(), sampled.rect(), TurnedDraw::Replace);
    QImage expected = background;
    {
        QPainter painter(&expected);
        // QPainter's default source-over composition of the sampled image gives the reference for
        // Over.
        painter.drawImage(QPoint(), sampled);
    }
    // The frame's pixel (0, 0) shows frame pixel (3, -2) here: a strip of a larger frame.
    QImage strip = background.copy(3, -2, 30, 30);
    // Only pixels inside this area may change; every pixel outside it must equal the background.
    const QRect area(3, 0, 30, 28);
    QImage drawn = background;
    drawTurnedBilinear(source, source.size(), transform, drawn, QPoint(), area, TurnedDraw::Over);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x) {
            const QRgb want =
                area.contains(x, y) ? premultipliedPixel(expected, x, y) : premultipliedPixel(background, x, y);
            // One step of difference is allowed between the two ways of rounding the composition.
            ASSERT_LE(largestChannelDifference(premultipliedPixel(drawn, x, y), want), 1) << x << "," << y;
        }
    // The origin (3, -2) puts strip pixel (x, y) at frame pixel (x + 3, y - 2). The box is far
    // larger than the strip, so the strip's own bounds are the only clip.
    drawTurnedBilinear(source, source.size(), transform, strip, QPoint(3, -2), QRect(-50, -50, 200, 200),
                       TurnedDraw::Over);
    // Strip rows 0 and 1 map to frame rows -2 and -1, which the frame lacks. Every compared pixel
    // falls inside the area, so it must match the frame exactly.
    for (int y = 2; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x)
            ASSERT_EQ(premultipliedPixel(strip, x, y), premultipliedPixel(drawn, x + 3, y - 2)) << x << "," << y;
    }
}
