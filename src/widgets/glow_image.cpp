/*
 * Renders a blurred rounded rectangle into an image. The grown box is drawn as white coverage, and
 * its alpha is copied into a float plane. That plane goes through three horizontal and vertical
 * box-blur passes, which together come close to a Gaussian, and is then written out as
 * premultiplied pixels of the colour. glowMargin sets the empty border round the shape, so the
 * blur fades out before it reaches the image's edge.
 */
#include "widgets/glow_image.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace formloom {

namespace {

// One pass of a box blur of `radius` along rows (or columns) of an alpha plane.
void boxBlur(std::vector<float>& plane, std::vector<float>& scratch, int width, int height, int radius, bool horizontal)
{
    // Swapping lines and length lets one routine serve rows and columns; `at` maps a position
    // along the current line into the row-major plane.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Each output is the mean of 2·radius+1 samples; samples past either end count as zero, so the
    // edges fade instead of repeating.
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return horizontal ? plane[static_cast<size_t>(line) * width + i]
                              : plane[static_cast<size_t>(i) * width + line];
        };
        // The window for position 0 spans -radius..radius, and its part outside the line adds
        // nothing.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        // A sliding sum: after position i is written, i-radius leaves and i+radius+1 enters, so
        // each line costs one pass whatever the radius.
        for (int i = 0; i < length; ++i) {
            scratch[static_cast<size_t>(i)] = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= at(out);
            if (in < length)
                sum += at(in);
        }
        // Results wait in scratch until the line is done, because the sliding sum still reads the
        // unblurred values as it moves.
        for (int i = 0; i < length; ++i)
            at(i) = scratch[static_cast<size_t>(i)];
    }
}

} // namespace

// For a blur of 10: 10 × 0.57735 + 0.5 = 6.27, three times that is 18.8, and ceil gives 19.
double glowMargin(double blur)
{
    // A shadow's blur radius b blurs with a sigma of about b / √3 + 0.5; three sigmas
    // hold all of it that shows.
    return std::ceil(3.0 * (blur * 0.57735 + 0.5));
}

QImage glowImage(const QSizeF& box, double cornerRadius, double blur, double spread, const QColor& color,
                 qreal devicePixelRatio)
{
    const double margin = glowMargin(blur);
    // A 100×40 box with spread 2 and blur 10 (margin 19) gives a 142×82 image.
    const QSizeF full(box.width() + 2 * (spread + margin), box.height() + 2 * (spread + margin));
    // Sizes are in device pixels, rounded up and never below 1.
    const int width = std::max(1, static_cast<int>(std::ceil(full.width() * devicePixelRatio)));
    const int height = std::max(1, static_cast<int>(std::ceil(full.height() * devicePixelRatio)));

    QImage shape(width, height, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The grown box sits `margin` in from every side, and its corner radius grows with the
        // spread.
        p.drawRoundedRect(QRectF(margin, margin, box.width() + 2 * spread, box.height() + 2 * spread),
                          cornerRadius + spread, cornerRadius + spread);
    }
    std::vector<float> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The shape is premultiplied white, so alpha alone carries the coverage.
        const QRgb* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<size_t>(y) * width + x] = static_cast<float>(qAlpha(line[x])) / 255.0f;
    }
    // Three box blurs come close to a Gaussian of the same sigma.
    const double sigma = (blur * 0.57735 + 0.5) * devicePixelRatio;
    // For sigma 6.27: √(4 × 39.3 + 1) / 2 ≈ 6.29, which rounds to 6. Even blur 0 gives radius 1.
    const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0)));
    // Sized to the longer side, so one buffer holds either a row or a column.
    std::vector<float> scratch(static_cast<size_t>(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, scratch, width, height, radius, true);
        boxBlur(alpha, scratch, width, height, radius, false);
    }
    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    const double a = color.alphaF();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The clamp guards against float drift; coverage is then scaled by the colour's own
            // alpha.
            const double coverage =
                std::clamp(static_cast<double>(alpha[static_cast<size_t>(y) * width + x]), 0.0, 1.0) * a;
            // Premultiplied: each channel is the colour times coverage, rounded by adding 0.5.
            line[x] =
                qRgba(static_cast<int>(color.red() * coverage + 0.5), static_cast<int>(color.green() * coverage + 0.5),
                      static_cast<int>(color.blue() * coverage + 0.5), static_cast<int>(255 * coverage + 0.5));
        }
    }
    // With this ratio set, painting draws the image at its logical size, `full`.
    glow.setDevicePixelRatio(devicePixelRatio);
    return glow;
}

} // namespace formloom
