#include "app/app_theme.h"

#include <algorithm>

namespace formloom {

namespace {

// `base` with `over` laid on it at `opacity`, as one opaque colour.
QColor blend(const QColor& base, const QColor& over, double opacity)
{
    auto mix = [opacity](int a, int b) { return static_cast<int>(a + (b - a) * opacity + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

constexpr QPalette::ColorRole kRoles[] = {
    QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::AlternateBase, QPalette::Text,
    QPalette::PlaceholderText, QPalette::Button, QPalette::ButtonText, QPalette::BrightText, QPalette::Highlight,
    QPalette::HighlightedText, QPalette::Link, QPalette::LinkVisited, QPalette::ToolTipBase, QPalette::ToolTipText,
    QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
};

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

} // namespace

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QPalette AppTheme::palette() const
{
    const ColorScheme& s = scheme;
    QPalette p;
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
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::PlaceholderText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, withOpacity(s.onSurface, 0.38));
    // Opaque, as the widget style paints button faces with gradients that a translucent
    // colour turns dark.
    p.setColor(QPalette::Disabled, QPalette::Button, blend(s.surface, s.onSurface, 0.12));
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(s.onSurface, 0.12));
    return p;
}

QPalette blendPalettes(const QPalette& from, const QPalette& to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    QPalette out = to;
    for (const QPalette::ColorGroup group : kGroups) {
        for (const QPalette::ColorRole role : kRoles) {
            const QColor a = from.color(group, role);
            const QColor b = to.color(group, role);
            out.setColor(group, role,
                         QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                                mix(a.alpha(), b.alpha())));
        }
    }
    return out;
}

} // namespace formloom
