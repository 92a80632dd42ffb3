#pragma once
// Everything a window's screens share about the look of one brightness: the colour scheme
// and the colours and shapes of pages, cards, dialogs, bars, tooltips, snack bars,
// dividers and text fields. Screens and widgets find their window's theme through the
// window's root, which stands for it as an AppThemeHost.
#include "app/color_scheme.h"

#include <QColor>
#include <QMargins>
#include <QPalette>

class QWidget;

namespace formloom {

struct AppTheme {
    // The colour every scheme of the program is derived from.
    static constexpr QRgb kSeedColor = 0xFF2E7D32;

    ColorScheme scheme;
    bool compactDensity = true;

    // Press feedback: no ink splash, only these overlays.
    QColor highlightColor;
    QColor hoverColor;
    QColor focusColor;

    QColor pageBackground;
    QColor cardBackground;
    QColor dialogBackground;
    int dialogCornerRadius = 12;

    QColor appBarBackground;
    int appBarElevation = 0;
    int appBarScrolledElevation = 1;

    struct Tooltip {
        QColor background;
        int cornerRadius = 6;
        QMargins padding{10, 6, 10, 6};
        QColor text{Qt::white};
        double textSize = 12.5;
        int waitMs = 350;
        int showMs = 4000;
    } tooltip;

    struct SnackBar {
        bool floating = true;
        QColor background;
        QColor text{Qt::white};
        QColor action;
        int cornerRadius = 8;
    } snackBar;

    QColor divider;

    struct TextField {
        bool dense = true;
        int borderWidth = 1;
        int cornerRadius = 4;
    } textField;

    Brightness brightness() const { return scheme.brightness; }

    // The theme of `brightness`.
    static AppTheme build(Brightness brightness);
    // The theme in effect for `widget`: its window root's, or the light theme when the
    // widget stands outside an application root (as in a test).
    static const AppTheme& of(const QWidget* widget);
    // The theme as `widget` shows it now: the one in effect, blended from the one before
    // while a change of theme animates.
    static const AppTheme& shown(const QWidget* widget);
    // The widget palette of this theme.
    QPalette palette() const;
};

// Every colour of `from` blended towards `to` by `t` (0 gives `from`, 1 gives `to`); the
// brightness and the shapes are those of `to`.
AppTheme blendThemes(const AppTheme& from, const AppTheme& to, double t);

// The palette roles of palette() that carry the scheme's text colours. A label drawn in one
// of them (setForegroundRole) follows every theme change by itself.
namespace text_role {
inline constexpr QPalette::ColorRole onSurface = QPalette::WindowText;
inline constexpr QPalette::ColorRole muted = QPalette::Dark; // on-surface-variant
inline constexpr QPalette::ColorRole primary = QPalette::Link;
inline constexpr QPalette::ColorRole error = QPalette::BrightText;
} // namespace text_role

// `color` at `opacity` (0 to 1) times its own alpha.
QColor withOpacity(QColor color, double opacity);

// `from` blended towards `to` by `t` (0 gives `from`, 1 gives `to`), role by role.
QPalette blendPalettes(const QPalette& from, const QPalette& to, double t);

} // namespace formloom
