#include "screens/data_viewer/map/turned_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formloom {

namespace {

// Sample positions in source pixels with 32 fractional bits: exact integer steps along a
// row, and a pixel far from the row's start still lands within a hair of where the
// transform puts it.
constexpr int kFractionBits = 32;
constexpr double kOne = 4294967296.0; // 2^32

// The bilinear mix of the pixel pairs at `top` and `bottom` (premultiplied), `across` and
// `down` 256ths of a pixel from the first of each: down first, then across, each step
// rounded down, so the vector form and the plain one give the same pixels.
#if defined(__SSE2__)
inline quint32 bilinearSample(const quint32* top, const quint32* bottom, quint32 across, quint32 down)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
    const auto d = static_cast<short>(down);
    const auto a = static_cast<short>(across);
    // Each 16-bit lane holds at most 255 * 256: the sums never wrap.
    const __m128i mixedDown =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(upper, _mm_set1_epi16(static_cast<short>(256 - d))),
                                     _mm_mullo_epi16(lower, _mm_set1_epi16(d))),
                       8);
    const __m128i right = _mm_srli_si128(mixedDown, 8);
    const __m128i mixed =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(mixedDown, _mm_set1_epi16(static_cast<short>(256 - a))),
                                     _mm_mullo_epi16(right, _mm_set1_epi16(a))),
                       8);
    return static_cast<quint32>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}
#else
// a + (b - a) * t / 256 for each channel of two premultiplied pixels, `t` from 0 to 255.
inline quint32 mixed(quint32 a, quint32 b, quint32 t)
{
    const quint32 s = 256 - t;
    const quint32 redBlue = (((a & 0xff00ffu) * s + (b & 0xff00ffu) * t) >> 8) & 0xff00ffu;
    const quint32 alphaGreen = (((a >> 8) & 0xff00ffu) * s + ((b >> 8) & 0xff00ffu) * t) & 0xff00ff00u;
    return alphaGreen | redBlue;
}

inline quint32 bilinearSample(const quint32* top, const quint32* bottom, quint32 across, quint32 down)
{
    return mixed(mixed(top[0], bottom[0], down), mixed(top[1], bottom[1], down), across);
}
#endif

// The columns of a row where `start + x * step` (sample positions in source pixels) lies in
// [0, limit), widened by a pixel each way for rounding, within [first, last]; `perStep` is
// 1 / step. Only a narrowing: each pixel is tested again exactly.
void narrowTo(double start, double step, double perStep, double limit, int& first, int& last)
{
    if (step == 0.0) {
        if (!(start >= 0.0 && start < limit))
            last = first - 1;
        return;
    }
    double from = (0.0 - start) * perStep;
    double to = (limit - start) * perStep;
    if (from > to)
        std::swap(from, to);
    first = static_cast<int>(std::max<double>(first, std::floor(from) - 1.0));
    last = static_cast<int>(std::min<double>(last, std::ceil(to) + 1.0));
}

template <TurnedDraw How>
void drawRows(const QImage& source, QSize sourceSize, const QTransform& inverse, QImage& target, QPoint targetOrigin,
              QRect area)
{
    const int width = sourceSize.width();
    const int height = sourceSize.height();
    // A sample reads the pixel at its position and the ones right of and below it, so its
    // position must lie in [0, side - 1) in both directions.
    const double uLimit = width - 1;
    const double vLimit = height - 1;
    const double uStep = inverse.m11();
    const double vStep = inverse.m12();
    const double perUStep = uStep != 0.0 ? 1.0 / uStep : 0.0;
    const double perVStep = vStep != 0.0 ? 1.0 / vStep : 0.0;
    const auto fixedStepU = static_cast<std::int64_t>(std::llround(uStep * kOne));
    const auto fixedStepV = static_cast<std::int64_t>(std::llround(vStep * kOne));
    const auto sourceStride = static_cast<std::size_t>(source.bytesPerLine() / 4);
    const auto* sourceBits = reinterpret_cast<const quint32*>(source.constBits());
    const auto targetStride = static_cast<std::size_t>(target.bytesPerLine() / 4);
    auto* targetBits = reinterpret_cast<quint32*>(target.bits());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Where column 0 of this row samples, less half a pixel: pixel centres sit at .5.
        const double centreY = y + 0.5;
        const double u0 = inverse.m21() * centreY + inverse.dx() + 0.5 * uStep - 0.5;
        const double v0 = inverse.m22() * centreY + inverse.dy() + 0.5 * vStep - 0.5;
        int first = area.left();
        int last = area.right();
        narrowTo(u0, uStep, perUStep, uLimit, first, last);
        narrowTo(v0, vStep, perVStep, vLimit, first, last);
        if (first > last || !(std::abs(u0) < 1e8 && std::abs(v0) < 1e8))
            continue;
        // Whole steps from the row's start: the same position for a pixel however far into
        // the row the area begins.
        std::int64_t u = std::llround(u0 * kOne) + first * fixedStepU;
        std::int64_t v = std::llround(v0 * kOne) + first * fixedStepV;
        quint32* out = targetBits + static_cast<std::size_t>(y - targetOrigin.y()) * targetStride;
        if constexpr (How == TurnedDraw::Over) {
            // The frame's pixels a few rows on, about where this row's lie: a large frame
            // is read from far caches, and the rows of a turned label stray little.
            constexpr int kRowsAhead = 4;
            constexpr int kPixelsPerLine = 16;
            if (y + kRowsAhead <= area.bottom()) {
                const quint32* ahead = out + kRowsAhead * targetStride - targetOrigin.x();
                const int from = std::max(area.left(), first - kPixelsPerLine);
                const int to = std::min(area.right(), last + kPixelsPerLine);
                for (int x = from; x <= to; x += kPixelsPerLine)
                    __builtin_prefetch(ahead + x, 1);
                __builtin_prefetch(ahead + to, 1);
            }
        }
        for (int x = first; x <= last; ++x, u += fixedStepU, v += fixedStepV) {
            const std::int64_t column = u >> kFractionBits;
            const std::int64_t row = v >> kFractionBits;
            if (column < 0 || column >= width - 1 || row < 0 || row >= height - 1)
                continue;
            const quint32* top = sourceBits + static_cast<std::size_t>(row) * sourceStride + column;
            const quint32* bottom = top + sourceStride;
            const auto across = static_cast<quint32>(u >> (kFractionBits - 8)) & 0xffu;
            const auto down = static_cast<quint32>(v >> (kFractionBits - 8)) & 0xffu;
            quint32& pixel = out[x - targetOrigin.x()];
            if constexpr (How == TurnedDraw::Replace) {
                pixel = bilinearSample(top, bottom, across, down);
            } else {
                // Clear space (most of a label) leaves the frame's pixel unread: reading a
                // large frame costs more than sampling.
                if ((top[0] | top[1] | bottom[0] | bottom[1]) == 0)
                    continue;
                pixel = premultipliedOver(bilinearSample(top, bottom, across, down), pixel);
            }
        }
    }
}

} // namespace

void drawTurnedBilinear(const QImage& source, QSize sourceSize, const QTransform& transform, QImage& target,
                        QPoint targetOrigin, QRect area, TurnedDraw how)
{
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    sourceSize = sourceSize.boundedTo(source.size());
    area &= QRect(targetOrigin, target.size());
    if (!invertible || sourceSize.width() < 2 || sourceSize.height() < 2 || area.isEmpty())
        return;
    // Far-off areas and extreme scales are not drawn, which keeps the fixed-point sums in range.
    constexpr double kFarthest = 1e6;
    if (!(std::abs(inverse.m11()) < 1e2 && std::abs(inverse.m12()) < 1e2) ||
        std::abs(double(area.left())) > kFarthest || std::abs(double(area.top())) > kFarthest ||
        area.width() > kFarthest || area.height() > kFarthest)
        return;
    if (how == TurnedDraw::Replace)
        drawRows<TurnedDraw::Replace>(source, sourceSize, inverse, target, targetOrigin, area);
    else
        drawRows<TurnedDraw::Over>(source, sourceSize, inverse, target, targetOrigin, area);
}

} // namespace formloom
