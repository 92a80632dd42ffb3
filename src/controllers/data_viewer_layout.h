#pragma once
// The size rules of a Data Viewer window: the clamps of the layer panel and the attribute
// table, the progress bar's width and value text, and the step of the progress creep.
#include <QString>

namespace formloom::data_viewer_layout {

inline constexpr double kMinPanelWidth = 190.0;
inline constexpr double kMaxPanelWidthCap = 520.0;
inline constexpr double kMinTableHeight = 110.0;
inline constexpr double kCompactTopBarBelow = 850.0;

// The widest the layer panel may be in a body `bodyWidth` wide: 42 % of it, at most 520, at least 190.
double maxPanelWidth(double bodyWidth);
// `width` held within [190, maxPanelWidth].
double clampPanelWidth(double width, double maxPanelWidth);
// The highest the attribute table may be in a body `bodyHeight` high: all but 140, at least 110.
double maxTableHeight(double bodyHeight);
// `height` held within [110, maxTableHeight].
double clampTableHeight(double height, double maxTableHeight);
// The width of the footer's progress bar: a quarter of the footer, within [170, 300].
double progressBarWidth(double footerWidth);
// The text on the progress bar, "N%" with N the value in whole percent.
QString percentText(double value);
// A progress value held within [0, 1].
double clampProgress(double value);
// The value one creep tick gives `value` on its way to `target`, or `value` itself once the
// target is reached.
double creepStep(double value, double target);

} // namespace formloom::data_viewer_layout
