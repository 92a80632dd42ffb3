#pragma once
// Attributes of a top-level window that a compositor draws its frame from. They are
// recorded on the window, where tests and the frame's drawer read them; the window
// manager draws the frame itself.
#include <cstdint>
#include <optional>

class QWidget;

namespace formloom::platform {

enum class WindowAttribute : uint32_t {
    // 1 asks for a dark title bar, 0 for a light one.
    UseImmersiveDarkMode = 20,
    // One of the WindowCorner values.
    WindowCornerPreference = 33,
};

enum WindowCorner : uint32_t {
    kWindowCornerDefault = 0,
    kWindowCornerDoNotRound = 1,
    kWindowCornerRound = 2,
    kWindowCornerRoundSmall = 3,
};

// Records `value` for `attribute` on `window`; false when `window` is null or not a
// top-level window.
bool setWindowAttribute(QWidget* window, WindowAttribute attribute, uint32_t value);

// The value last recorded for `attribute` on `window`, or nullopt when none was.
std::optional<uint32_t> windowAttribute(const QWidget* window, WindowAttribute attribute);

} // namespace formloom::platform
