/*
 * Converts between the toolkit's logical pixels and device pixels by each screen's device pixel
 * ratio. Device values are logical ones multiplied by the ratio and rounded; logical values are
 * device ones divided by it, rounded and clamped. Screens are queried afresh on every call, so
 * results follow the screen layout at that moment.
 */
#include "host/runner/screen_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace formloom::host {

namespace {

double ratioOf(const QScreen* screen)
{
    return screen ? screen->devicePixelRatio() : 1.0;
}

PixelRect devicePixels(const QRect& logical, double ratio)
{
    const PixelRect rect = ToPixelRect(logical);
    // Each edge is scaled on its own and rounded half away from zero; e.g. a ratio of 1.5 turns a
    // left edge of 101 into 152 (151.5 rounded).
    const auto scale = [ratio](int64_t value) { return static_cast<int64_t>(std::llround(value * ratio)); };
    return {scale(rect.left), scale(rect.top), scale(rect.right), scale(rect.bottom)};
}

int toLogical(int64_t value, double ratio, int64_t low, int64_t high)
{
    // Rounds to nearest before clamping; e.g. 151 at a ratio of 1.5 is 100.67, giving 101.
    return static_cast<int>(std::clamp<int64_t>(std::llround(value / ratio), low, high));
}

int64_t distanceSquared(const PixelRect& rect, PixelPoint point)
{
    // Per axis, the distance from the point to the rectangle's nearest pixel. Right and bottom lie
    // outside, so a point at x = right is 1 away and a point inside is 0.
    const int64_t dx =
        point.x < rect.left ? rect.left - point.x : (point.x >= rect.right ? point.x - rect.right + 1 : 0);
    const int64_t dy =
        point.y < rect.top ? rect.top - point.y : (point.y >= rect.bottom ? point.y - rect.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

} // namespace

PixelRect ToPixelRect(const QRect& rect)
{
    const int64_t left = rect.x();
    const int64_t top = rect.y();
    return {left, top, left + rect.width(), top + rect.height()};
}

std::vector<PixelRect> MonitorRects()
{
    std::vector<PixelRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects.push_back(devicePixels(screen->geometry(), screen->devicePixelRatio()));
    return rects;
}

PixelRect DeviceRect(const QWidget& window)
{
    return devicePixels(window.geometry(), ratioOf(window.screen()));
}

PixelRect PrimaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? devicePixels(screen->availableGeometry(), screen->devicePixelRatio()) : PixelRect{};
}

QScreen* ScreenNearest(PixelPoint point)
{
    QScreen* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const int64_t distance = distanceSquared(devicePixels(screen->geometry(), screen->devicePixelRatio()), point);
        // Strict less-than keeps the earlier screen on a tie, such as a point inside two
        // overlapping screens.
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

int ScreenDpi(const QScreen* screen)
{
    if (!screen)
        return kBaseDpi;
    // The toolkit divides its scale out of the logical DPI; the device pixel ratio holds it.
    const long dpi = std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio());
    return dpi > 0 ? static_cast<int>(dpi) : kBaseDpi;
}

QRect ToLogical(const PixelRect& rect, const QScreen* screen)
{
    const double ratio = ratioOf(screen);
    constexpr int64_t kLow = std::numeric_limits<int>::min();
    constexpr int64_t kHigh = std::numeric_limits<int>::max();
    // The size goes through the size overload, so width and height get its clamp to 0 …
    // QWIDGETSIZE_MAX, while the edges get only the int range.
    const QSize size = ToLogical(PixelSize{rect.width(), rect.height()}, screen);
    return {toLogical(rect.left, ratio, kLow, kHigh), toLogical(rect.top, ratio, kLow, kHigh), size.width(),
            size.height()};
}

QSize ToLogical(PixelSize size, const QScreen* screen)
{
    const double ratio = ratioOf(screen);
    return {toLogical(size.width, ratio, 0, QWIDGETSIZE_MAX), toLogical(size.height, ratio, 0, QWIDGETSIZE_MAX)};
}

} // namespace formloom::host
