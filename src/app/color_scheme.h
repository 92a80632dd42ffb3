#pragma once
// A colour scheme of tonal roles derived from one seed colour: tonal palettes keep the
// seed's hue (and a chroma per palette) across tones 0 (black) to 100 (white), where the
// tone is the CIE L* lightness, and each role takes one tone of one palette.
#include <QColor>

namespace formloom {

enum class Brightness { light, dark };

struct ColorScheme {
    Brightness brightness = Brightness::light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, shadow;
    QColor inverseSurface, onInverseSurface, inversePrimary;

    // The scheme of `brightness` derived from `seed`.
    static ColorScheme fromSeed(QRgb seed, Brightness brightness);
};

// The colour of one tone (0 to 100) of the palette with `hue` (degrees) and `chroma` in
// CIE LCh; the chroma is lowered as far as the tone needs to stay inside sRGB.
QColor tonalColor(double hue, double chroma, double tone);

} // namespace formloom
