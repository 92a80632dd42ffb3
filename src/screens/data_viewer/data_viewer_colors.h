#pragma once
// The Data Viewer's own dark scheme, the same under the light and the dark theme.
#include <QColor>

namespace formloom::data_viewer_colors {

// Window, rail, map buttons and table bars.
inline const QColor kWindow{0x11, 0x15, 0x13};
// The top bar under a light theme.
inline const QColor kTopBarLight{0x12, 0x17, 0x1B};
// Layer panel and table body.
inline const QColor kPanel{0x1A, 0x20, 0x1D};
inline const QColor kBorder{0x39, 0x41, 0x3D};
// Selections.
inline const QColor kAccent{0x2E, 0x7D, 0x32};

// White at `opacity` (0 to 1).
inline QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace formloom::data_viewer_colors
