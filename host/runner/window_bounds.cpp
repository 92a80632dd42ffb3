/*
 * Stores the window rectangle as a 16-byte binary registry value and reads it back only when it is
 * still usable: the right length, big enough, and overlapping a screen the caller lists. Edges are
 * kept in 32 bits and widened to 64 on reading, so width and height cannot overflow.
 */
#include "host/runner/window_bounds.h"

#include "platform/registry/registry_store.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace formloom::host {

namespace {

constexpr qsizetype kEncodedSize = 16;
constexpr int64_t kMinimumSide = 200;

int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

QByteArray EncodeWindowBounds(const PixelRect& rect)
{
    QByteArray bytes(kEncodedSize, '\0');
    const int64_t edges[] = {rect.left, rect.top, rect.right, rect.bottom};
    // Edge i goes to bytes 4i to 4i+3; e.g. the top edge fills bytes 4 to 7, lowest byte first.
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<int32_t>(clampToInt32(edges[i]), bytes.data() + 4 * i);
    return bytes;
}

std::optional<WindowBounds> DecodeWindowBounds(const QByteArray& value, const std::vector<PixelRect>& monitors)
{
    if (value.size() != kEncodedSize)
        return std::nullopt;
    const auto edge = [&](int i) -> int64_t { return qFromLittleEndian<int32_t>(value.constData() + 4 * i); };
    const PixelRect rect{edge(0), edge(1), edge(2), edge(3)};
    // A rectangle whose right edge lies before its left has a negative width and is refused here
    // too.
    if (rect.width() < kMinimumSide || rect.height() < kMinimumSide)
        return std::nullopt;
    const bool onAMonitor =
        std::any_of(monitors.begin(), monitors.end(), [&](const PixelRect& monitor) { return rect.overlaps(monitor); });
    if (!onAMonitor)
        return std::nullopt;
    // Edges become left, top, width and height; e.g. edges 100, 50, 1540, 950 give a width of 1440
    // and a height of 900.
    return WindowBounds{rect.left, rect.top, rect.width(), rect.height()};
}

std::optional<WindowBounds> LoadWindowBounds(const platform::RegistryStore& registry,
                                             const std::vector<PixelRect>& monitors)
{
    const std::optional<QByteArray> value = registry.readBinary(kWindowBoundsKey, kWindowBoundsValue);
    if (!value)
        return std::nullopt;
    return DecodeWindowBounds(*value, monitors);
}

bool SaveWindowBounds(platform::RegistryStore& registry, const PixelRect& windowRect)
{
    return registry.writeBinary(kWindowBoundsKey, kWindowBoundsValue, EncodeWindowBounds(windowRect));
}

} // namespace formloom::host
