#pragma once
// The main window's bounds kept in the per-user registry between runs: 16 bytes, the left,
// top, right and bottom edges as 32-bit signed little-endian integers.
#include "host/runner/window_placement.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace formloom::platform {
class RegistryStore;
} // namespace formloom::platform

namespace formloom::host {

inline const QString kWindowBoundsKey = QStringLiteral("Software\\Lumecarta One\\Formloom");
inline const QString kWindowBoundsValue = QStringLiteral("WindowBounds");

// Stored bounds as the window takes them: width and height are at least 200.
struct WindowBounds {
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;

    bool operator==(const WindowBounds&) const = default;
};

// The 16 bytes for `rect`; an edge beyond the 32-bit range is stored at that range's end.
QByteArray EncodeWindowBounds(const PixelRect& rect);

// The bounds in `value` when it is exactly 16 bytes, at least 200 by 200 and overlaps one
// of `monitors`; nullopt otherwise.
std::optional<WindowBounds> DecodeWindowBounds(const QByteArray& value, const std::vector<PixelRect>& monitors);

// The stored bounds when the binary value exists and decodes; nullopt otherwise, also for
// a value of another type.
std::optional<WindowBounds> LoadWindowBounds(const platform::RegistryStore& registry,
                                             const std::vector<PixelRect>& monitors);

// Stores `windowRect` as the bounds; false when the store cannot be written (the value
// stored before then stays).
bool SaveWindowBounds(platform::RegistryStore& registry, const PixelRect& windowRect);

} // namespace formloom::host
