#pragma once
// How wide the drawing on a picture is: the span of columns holding a pixel that stands out
// from the picture's background (the colour of its top-left corner).
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace formloom::test {

inline int inkWidth(const QImage& picture, int threshold = 60)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(0, 0);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int difference = std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                                             std::abs(qBlue(p) - qBlue(background))});
            if (difference > threshold) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < first ? 0 : last - first + 1;
}

} // namespace formloom::test
