#pragma once
// The home view's proportions: every size is a fraction of the view's width W or height H
// clamped to fixed bounds, so the dashboard keeps its shape from small windows to large.
#include <QRectF>
#include <QSizeF>

#include <array>

namespace formloom {

// The scalar sizes of the home view for one window size.
struct HomeMetrics {
    double sidebarWidth = 0;    // 0.132 W within [194, 232]
    double infoPanelWidth = 0;  // 0.178 W within [238, 286]
    double outerMargin = 0;     // c: 0.018 W within [22, 32]
    double bottomMargin = 0;    // 0.75 c
    double gap = 0;             // d: 0.011 W within [14, 20]
    double headerHeight = 0;    // e: 0.19 H within [150, 194]
    double cardRowHeight = 0;   // f: 0.178 H within [154, 190]
    double markSide = 0;        // 0.62 e
    double markGap = 0;         // 0.75 d
    double productNameSize = 0; // 0.022 W within [30, 39]
    double programNameSize = 0; // 0.017 W within [23, 31]
    double editionLineSize = 0; // 0.009 W within [12.5, 16]
};

// Where each part of the home view goes, in the view's own coordinates.
struct HomeGeometry {
    QRectF sidebar;
    QRectF content;     // the area right of the sidebar
    QRectF dottedWorld; // behind the header
    QRectF header;
    QRectF mark;
    QRectF headerText; // right of the mark, the header's height
    std::array<QRectF, 3> cards;
    QRectF recentPanel;
    QRectF infoPanel;
};

// `factor` × `value` brought into [low, high].
double clampedShare(double factor, double value, double low, double high);

// The sizes for a home view of `size`.
HomeMetrics homeMetrics(const QSizeF& size);

// The places of the parts for a home view of `size`; no part is ever given a negative size.
HomeGeometry homeGeometry(const QSizeF& size);

// The widths of the recent list's three columns (4 : 2 : 5) in `width`, after the menu
// button's `menuWidth` and the `spacing` between them is taken off. The middle column gets
// at least `openedWidth` (the room its texts need), taken from the last column first, then
// from the first.
std::array<double, 3> recentColumnWidths(double width, double menuWidth, double spacing, double openedWidth = 0);

} // namespace formloom
