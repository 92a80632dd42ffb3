#pragma once
// How well drawn things stand out, measured on pictures as a person sees them: the WCAG
// contrast ratio between two colours (from their relative luminance), and between the ink of
// an area of a picture (its pixel that stands out most) and the area's background (its most
// common colour).
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace formloom::test {

// The relative luminance of `color` (0 for black, 1 for white), its alpha ignored.
inline double relativeLuminance(const QColor& color)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The contrast ratio of `a` and `b`, from 1 (alike) to 21 (black and white).
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most common colour of `area` of `picture`: the background that drawings in the area
// stand on.
inline QColor backgroundOf(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    QRgb commonest = 0;
    int most = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int count = ++counts[p];
            if (count > most) {
                most = count;
                commonest = p;
            }
        }
    }
    return QColor::fromRgb(commonest);
}

// The contrast of the ink drawn in `area` of `picture` with the area's background: the ratio
// of the pixel that stands out most from it.
inline double inkContrast(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QColor background = backgroundOf(image, area);
    const QRect inside = area.intersected(image.rect());
    double best = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    return best;
}

} // namespace formloom::test
