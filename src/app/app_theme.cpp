/*
 * Builds the theme of each brightness from the seed's colour scheme and finds the theme in effect
 * for a widget by walking up to the nearest AppThemeHost. It also turns a theme into a widget
 * palette. blend, mixColors and blendPalettes interpolate colours: blendThemes mixes every colour
 * of two themes for a theme-change animation, and blendPalettes does the same for the palettes
 * that widgets repaint from. The role, group and scheme-member tables let those loops cover every
 * entry without listing each one again.
 */
#include "app/app_theme.h"

#include "app/app_theme_host.h"

#include <QWidget>

#include <algorithm>

namespace formloom {

namespace {

// `base` with `over` laid on it at `opacity`, as one opaque colour.
QColor blend(const QColor& base, const QColor& over, double opacity)
{
    // Rounds half up. For base 255, over 0 and opacity 0.12, a channel gives 255 - 30.6 + 0.5 =
    // 224.9, truncated to 224. The result gets no alpha of its own, so it is opaque.
    auto mix = [opacity](int a, int b) { return static_cast<int>(a + (b - a) * opacity + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

// The palette roles that palette() sets. They are copied into the disabled group and interpolated
// by blendPalettes; a role missing here keeps the target palette's value during a blend.
constexpr QPalette::ColorRole kRoles[] = {
    QPalette::Window,
    QPalette::WindowText,
    QPalette::Base,
    QPalette::AlternateBase,
    QPalette::Text,
    QPalette::PlaceholderText,
    QPalette::Button,
    QPalette::ButtonText,
    QPalette::BrightText,
    QPalette::Highlight,
    QPalette::HighlightedText,
    QPalette::Link,
    QPalette::LinkVisited,
    QPalette::ToolTipBase,
    QPalette::ToolTipText,
    QPalette::Light,
    QPalette::Midlight,
    QPalette::Mid,
    QPalette::Dark,
    QPalette::Shadow,
};

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Every colour member of ColorScheme, so blendThemes can mix each one in a loop. A colour added to
// ColorScheme but not here is taken from the target theme unblended.
constexpr QColor ColorScheme::*kSchemeColors[] = {
    &ColorScheme::primary,
    &ColorScheme::onPrimary,
    &ColorScheme::primaryContainer,
    &ColorScheme::onPrimaryContainer,
    &ColorScheme::secondary,
    &ColorScheme::onSecondary,
    &ColorScheme::secondaryContainer,
    &ColorScheme::onSecondaryContainer,
    &ColorScheme::tertiary,
    &ColorScheme::onTertiary,
    &ColorScheme::tertiaryContainer,
    &ColorScheme::onTertiaryContainer,
    &ColorScheme::error,
    &ColorScheme::onError,
    &ColorScheme::errorContainer,
    &ColorScheme::onErrorContainer,
    &ColorScheme::surface,
    &ColorScheme::onSurface,
    &ColorScheme::onSurfaceVariant,
    &ColorScheme::surfaceContainerLowest,
    &ColorScheme::surfaceContainerLow,
    &ColorScheme::surfaceContainer,
    &ColorScheme::surfaceContainerHigh,
    &ColorScheme::surfaceContainerHighest,
    &ColorScheme::outline,
    &ColorScheme::outlineVariant,
    &ColorScheme::shadow,
    &ColorScheme::inverseSurface,
    &ColorScheme::onInverseSurface,
    &ColorScheme::inversePrimary,
};

// `a` blended towards `b` by `t`, channel by channel in floating point, so that the steps of
// an animation stay smooth.
QColor mixColors(const QColor& a, const QColor& b, double t)
{
    // An unset colour cannot be interpolated, so the target is used at once.
    if (!a.isValid() || !b.isValid())
        return b;
    auto channel = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

const AppThemeHost* hostOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        // The widget itself is checked first, then each ancestor; the first one that implements
        // AppThemeHost wins. A null widget yields no host.
        if (const auto* host = dynamic_cast<const AppThemeHost*>(w))
            return host;
    }
    return nullptr;
}

const AppTheme& fallbackTheme()
{
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid.
    static const AppTheme light = AppTheme::build(Brightness::light);
    return light;
}

} // namespace

AppTheme AppTheme::build(Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    AppTheme t;
    t.scheme = ColorScheme::fromSeed(kSeedColor, brightness);
    const ColorScheme& s = t.scheme;
    // Replaces the alpha outright, unlike withOpacity, which scales the existing alpha.
    auto withAlpha = [](QColor color, double opacity) {
        color.setAlphaF(static_cast<float>(opacity));
        return color;
    };
    t.highlightColor = withAlpha(s.primary, 0.06);
    t.hoverColor = withAlpha(s.onSurface, 0.04);
    t.focusColor = withAlpha(s.primary, 0.10);
    t.pageBackground = light ? QColor(0xFFF4F6F8) : QColor(0xFF111513);
    t.cardBackground = light ? s.surface : QColor(0xFF1A201D);
    // Dialogs share the card colour in both brightnesses.
    t.dialogBackground = t.cardBackground;
    t.appBarBackground = light ? s.surface : QColor(0xFF161B18);
    t.tooltip.background = light ? QColor(0xFF262B27) : QColor(0xFF2A322D);
    t.snackBar.background = light ? QColor(0xFF262B27) : QColor(0xFF262E29);
    // Falls back to onPrimary if the scheme leaves inversePrimary unset.
    t.snackBar.action = s.inversePrimary.isValid() ? s.inversePrimary : s.onPrimary;
    t.divider = s.outlineVariant;
    return t;
}

const AppTheme& AppTheme::of(const QWidget* widget)
{
    const AppThemeHost* host = hostOf(widget);
    return host != nullptr ? host->theme() : fallbackTheme();
}

const AppTheme& AppTheme::shown(const QWidget* widget)
{
    const AppThemeHost* host = hostOf(widget);
    return host != nullptr ? host->shownTheme() : fallbackTheme();
}

AppTheme blendThemes(const AppTheme& from, const AppTheme& to, double t)
{
    // The endpoints return an exact copy and skip the per-channel rounding of mixColors.
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    // Starting from `to` gives the result the target's brightness, density, radii, paddings and
    // timings; only the colours below are overwritten.
    AppTheme out = to;
    for (QColor ColorScheme::*color : kSchemeColors)
        out.scheme.*color = mixColors(from.scheme.*color, to.scheme.*color, t);
    for (QColor AppTheme::*color :
         {&AppTheme::highlightColor, &AppTheme::hoverColor, &AppTheme::focusColor, &AppTheme::pageBackground,
          &AppTheme::cardBackground, &AppTheme::dialogBackground, &AppTheme::appBarBackground, &AppTheme::divider})
        out.*color = mixColors(from.*color, to.*color, t);
    out.tooltip.background = mixColors(from.tooltip.background, to.tooltip.background, t);
    out.tooltip.text = mixColors(from.tooltip.text, to.tooltip.text, t);
    out.snackBar.background = mixColors(from.snackBar.background, to.snackBar.background, t);
    out.snackBar.text = mixColors(from.snackBar.text, to.snackBar.text, t);
    out.snackBar.action = mixColors(from.snackBar.action, to.snackBar.action, t);
    return out;
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the existing alpha: an opaque colour at 0.38 gets alpha 0.38, and one already at 0.5
    // gets 0.19.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QPalette AppTheme::palette() const
{
    const ColorScheme& s = scheme;
    QPalette p;
    // Active and Inactive get the same colours, so a window keeps its look when it loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, pageBackground);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, s.surfaceContainerLowest);
        p.setColor(group, QPalette::AlternateBase, s.surfaceContainerLow);
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::PlaceholderText, s.onSurfaceVariant);
        p.setColor(group, QPalette::Button, s.surfaceContainerHigh);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::BrightText, s.error);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.tertiary);
        p.setColor(group, QPalette::ToolTipBase, tooltip.background);
        p.setColor(group, QPalette::ToolTipText, tooltip.text);
        p.setColor(group, QPalette::Light, s.surfaceContainerLowest);
        p.setColor(group, QPalette::Midlight, s.outlineVariant);
        p.setColor(group, QPalette::Mid, s.outline);
        p.setColor(group, QPalette::Dark, s.onSurfaceVariant);
        p.setColor(group, QPalette::Shadow, s.shadow);
    }
    // Disabled content shows at 38 % of its colour, disabled containers at 12 %.
    for (const QPalette::ColorRole role : kRoles)
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    // These text roles replace the copies made just above. The copy must come first, or it would
    // overwrite the 38 % colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::PlaceholderText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, withOpacity(s.onSurface, 0.38));
    // Opaque, as the widget style paints button faces with gradients that a translucent
    // colour turns dark.
    p.setColor(QPalette::Disabled, QPalette::Button, blend(s.surface, s.onSurface, 0.12));
    // The selection stays translucent, unlike the opaque button face above.
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(s.onSurface, 0.12));
    return p;
}

QPalette blendPalettes(const QPalette& from, const QPalette& to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    // Copying `to` keeps its values for any role outside kRoles.
    QPalette out = to;
    for (const QPalette::ColorGroup group : kGroups) {
        for (const QPalette::ColorRole role : kRoles) {
            const QColor a = from.color(group, role);
            const QColor b = to.color(group, role);
            // Mixes integer channels, alpha included, with half-up rounding. At t 0.5, a channel
            // going from 0 to 255 gives 127.5 + 0.5 = 128.
            out.setColor(group, role,
                         QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                                mix(a.alpha(), b.alpha())));
        }
    }
    return out;
}

} // namespace formloom
