#pragma once
// The Data Viewer's own dark colours, the same in the light and the dark theme, as the
// layer panel, the attribute table and their rows use them.
#include <QRgb>

namespace formloom::panel_colors {

inline constexpr QRgb kBar = 0xFF111513;
inline constexpr QRgb kPanel = 0xFF1A201D;
inline constexpr QRgb kBorder = 0xFF39413D;
inline constexpr QRgb kHeading = 0xFF1B2329;
inline constexpr QRgb kAccent = 0xFF2E7D32;

// Icon buttons on the dark colours in either theme: no frame, a faint light tint while
// hovered or pressed.
inline constexpr const char* kIconButtonStyle =
    "QToolButton { border: none; border-radius: 6px; background: transparent; padding: 3px; }"
    "QToolButton:hover, QToolButton:pressed { background: rgba(255, 255, 255, 24); }";

} // namespace formloom::panel_colors
