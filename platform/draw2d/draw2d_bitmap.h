#pragma once
// A bitmap of the host's 2D drawing layer: premultiplied BGRA pixels, which a device
// context can draw into or draw from.
#include <QImage>

namespace formloom::platform {

struct Draw2DBitmap {
    static constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

    QImage image;

    // A bitmap of `width` by `height` pixels, or an empty one when the memory cannot be had.
    static Draw2DBitmap create(int width, int height) { return {QImage(width, height, kFormat)}; }
    bool isNull() const { return image.isNull(); }
};

} // namespace formloom::platform
