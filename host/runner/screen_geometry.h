#pragma once
// The screens as the window code measures them. The toolkit places windows in logical
// pixels and scales them to each screen's device pixels itself; the placement arithmetic
// works in device pixels, and these helpers convert between the two.
#include "host/runner/window_placement.h"

#include <QRect>
#include <QSize>

#include <vector>

class QScreen;
class QWidget;

namespace formloom::host {

// `rect` with its right and bottom edges just outside it.
PixelRect ToPixelRect(const QRect& rect);

// Every screen's rectangle in device pixels.
std::vector<PixelRect> MonitorRects();

// A top-level widget's rectangle (without the frame the window manager draws) in device
// pixels of its screen.
PixelRect DeviceRect(const QWidget& window);

// The primary screen's work area (without panels and docks) in device pixels; an empty
// rectangle when there is no screen.
PixelRect PrimaryWorkArea();

// The screen whose device-pixel rectangle holds `point`, else the one nearest to it;
// nullptr when there is no screen.
QScreen* ScreenNearest(PixelPoint point);

// A screen's DPI: 96 at a scale of 100 %, 144 at 150 %; 96 for no screen.
int ScreenDpi(const QScreen* screen);

// A device-pixel rectangle or size on `screen` in the toolkit's logical pixels, clamped to
// the sizes a window can have.
QRect ToLogical(const PixelRect& rect, const QScreen* screen);
QSize ToLogical(PixelSize size, const QScreen* screen);

} // namespace formloom::host
