/*
 * Derives colour schemes from a seed colour through CIE LCh. lchFromRgb takes the seed from sRGB
 * through linear light, XYZ and L*a*b* to lightness, chroma and hue. tonalColor goes back for a
 * given hue, chroma and tone, and lowers the chroma by bisection when the colour falls outside
 * sRGB. fromSeed builds six palettes from the seed's hue and set chromas, then gives each scheme
 * role one tone chosen by brightness.
 */
#include "app/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace formloom {

namespace {

// sRGB with the D65 white point, CIE L*a*b* as the reference space of the palettes.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

double linearFromSrgb(double channel)
{
    // The sRGB transfer curve has a linear segment up to 0.04045 and a 2.4 power above it;
    // srgbFromLinear is its inverse.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double srgbFromLinear(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // e and k (about 0.008856 and 903.3) mark where the cube-root curve meets its linear segment
    // near black; labInverseF undoes this function.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labInverseF(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct Lch {
    double lightness;
    double chroma;
    double hue;
};

Lch lchFromRgb(QRgb rgb)
{
    const double r = linearFromSrgb(qRed(rgb) / 255.0);
    const double g = linearFromSrgb(qGreen(rgb) / 255.0);
    const double b = linearFromSrgb(qBlue(rgb) / 255.0);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhiteX);
    const double fy = labF(y / kWhiteY);
    const double fz = labF(z / kWhiteZ);
    const double lightness = 116.0 * fy - 16.0;
    const double a = 500.0 * (fx - fy);
    const double bb = 200.0 * (fy - fz);
    // atan2 gives -180 to 180 degrees; negative values are moved into 0 to 360, so a hue of -30
    // becomes 330.
    double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    return {lightness, std::hypot(a, bb), hue};
}

// The linear sRGB channels of an LCh colour; false when it lies outside sRGB.
bool linearRgbFromLch(const Lch& lch, double out[3])
{
    const double radians = lch.hue * std::numbers::pi / 180.0;
    const double a = lch.chroma * std::cos(radians);
    const double b = lch.chroma * std::sin(radians);
    const double fy = (lch.lightness + 16.0) / 116.0;
    const double x = kWhiteX * labInverseF(fy + a / 500.0);
    const double y = kWhiteY * labInverseF(fy);
    const double z = kWhiteZ * labInverseF(fy - b / 200.0);
    out[0] = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    out[1] = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    out[2] = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    constexpr double slack = 1e-9;
    // The slack counts a channel computed a hair below 0 or above 1 at the gamut edge as inside,
    // so rounding error does not reject it.
    return std::all_of(out, out + 3, [](double c) { return c >= -slack && c <= 1.0 + slack; });
}

struct Palette {
    double hue;
    double chroma;
    QColor tone(double t) const { return tonalColor(hue, chroma, t); }
};

} // namespace

QColor tonalColor(double hue, double chroma, double tone)
{
    // Tones at or past either end give exact black or white without any conversion.
    if (tone <= 0)
        return QColor(0, 0, 0);
    if (tone >= 100)
        return QColor(255, 255, 255);
    double channels[3];
    double low = 0;
    double high = chroma;
    // low starts at chroma 0 and high at the requested chroma. low only ever moves to a chroma
    // that was found inside sRGB.
    if (!linearRgbFromLch({tone, chroma, hue}, channels)) {
        // The largest chroma that stays inside sRGB at this tone and hue.
        for (int i = 0; i < 40; ++i) {
            const double mid = (low + high) / 2;
            if (linearRgbFromLch({tone, mid, hue}, channels))
                low = mid;
            else
                high = mid;
        }
        // Recomputes the channels at `low`, since the last probe may have been an out-of-gamut
        // `mid`.
        linearRgbFromLch({tone, low, hue}, channels);
    }
    auto channel = [](double linear) {
        // Clamps both before and after the transfer curve, then rounds to 0 to 255.
        return static_cast<int>(std::lround(std::clamp(srgbFromLinear(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0) * 255));
    };
    return QColor(channel(channels[0]), channel(channels[1]), channel(channels[2]));
}

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const Lch source = lchFromRgb(seed);
    // The primary palette keeps a chroma of at least 48, so a dull seed still yields a saturated
    // primary.
    const Palette primary{source.hue, std::max(source.chroma, 48.0)};
    const Palette secondary{source.hue, 16.0};
    // Tertiary turns 60 degrees from the seed; fmod wraps the hue, so 330 gives 30.
    const Palette tertiary{std::fmod(source.hue + 60.0, 360.0), 24.0};
    const Palette neutral{source.hue, 4.0};
    const Palette neutralVariant{source.hue, 8.0};
    // The error palette has a set hue and chroma that do not depend on the seed.
    const Palette error{25.0, 84.0};

    ColorScheme s;
    s.brightness = brightness;
    const bool light = brightness == Brightness::light;
    // Light roles sit on dark tones of their palettes and dark roles on light ones.
    auto pick = [light](double lightTone, double darkTone) { return light ? lightTone : darkTone; };
    // For example, primary is tone 40 in the light scheme and tone 80 in the dark one. onPrimary
    // takes the far end, 100 or 20.
    s.primary = primary.tone(pick(40, 80));
    s.onPrimary = primary.tone(pick(100, 20));
    s.primaryContainer = primary.tone(pick(90, 30));
    s.onPrimaryContainer = primary.tone(pick(10, 90));
    s.secondary = secondary.tone(pick(40, 80));
    s.onSecondary = secondary.tone(pick(100, 20));
    s.secondaryContainer = secondary.tone(pick(90, 30));
    s.onSecondaryContainer = secondary.tone(pick(10, 90));
    s.tertiary = tertiary.tone(pick(40, 80));
    s.onTertiary = tertiary.tone(pick(100, 20));
    s.tertiaryContainer = tertiary.tone(pick(90, 30));
    s.onTertiaryContainer = tertiary.tone(pick(10, 90));
    s.error = error.tone(pick(40, 80));
    s.onError = error.tone(pick(100, 20));
    s.errorContainer = error.tone(pick(90, 30));
    s.onErrorContainer = error.tone(pick(10, 90));
    s.surface = neutral.tone(pick(98, 6));
    s.onSurface = neutral.tone(pick(10, 90));
    s.onSurfaceVariant = neutralVariant.tone(pick(30, 80));
    s.surfaceContainerLowest = neutral.tone(pick(100, 4));
    s.surfaceContainerLow = neutral.tone(pick(96, 10));
    s.surfaceContainer = neutral.tone(pick(94, 12));
    s.surfaceContainerHigh = neutral.tone(pick(92, 17));
    s.surfaceContainerHighest = neutral.tone(pick(90, 22));
    s.outline = neutralVariant.tone(pick(50, 60));
    s.outlineVariant = neutralVariant.tone(pick(80, 30));
    // Shadow is tone 0, so it is black in both brightnesses.
    s.shadow = neutral.tone(0);
    s.inverseSurface = neutral.tone(pick(20, 90));
    s.onInverseSurface = neutral.tone(pick(95, 20));
    // Inverse roles take the other brightness's tone, so the light scheme's inversePrimary uses
    // tone 80, the dark primary's tone.
    s.inversePrimary = primary.tone(pick(80, 40));
    return s;
}

} // namespace formloom
