#pragma once
// Where the main window goes and how small it may get, in device pixels. The arithmetic is
// in 64 bits, so no 32-bit screen coordinate or stored value overflows it.
#include <cstdint>

namespace formloom::host {

struct PixelPoint {
    int64_t x = 0;
    int64_t y = 0;

    bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
    int64_t width = 0;
    int64_t height = 0;

    bool operator==(const PixelSize&) const = default;
};

// A rectangle whose right and bottom edges lie just outside it.
struct PixelRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    // True when the two share at least one pixel; touching edges do not count.
    bool overlaps(const PixelRect& other) const;

    bool operator==(const PixelRect&) const = default;
};

// The DPI at which one logical pixel is one device pixel.
inline constexpr int kBaseDpi = 96;

// The main window's size before scaling.
inline constexpr PixelSize kMainWindowSize{1440, 900};

// The origin that centres `size` in `workArea` (each half truncated toward zero), with
// each coordinate raised to 0 when it is not positive.
PixelPoint CenteredOrigin(const PixelRect& workArea, PixelSize size);

// The window rectangle for `origin` and `size` scaled by dpi / 96, origin and size alike,
// each product truncated toward zero. A DPI of 0 or less counts as 96.
PixelRect ScaledWindowRect(PixelPoint origin, PixelSize size, int dpi);

// The smallest size the user can drag the window to at `dpi`: 960 by 600 scaled by
// dpi / 96, truncated; a DPI of 0 or less counts as 96.
PixelSize MinimumTrackSize(int dpi);

} // namespace formloom::host
