#pragma once
// A solid-colour brush of the host's 2D drawing layer.
#include <QColor>

#include <cstdint>

namespace formloom::platform {

struct Draw2DSolidBrush {
    QColor color;

    // The brush of an ARGB colour: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
    static Draw2DSolidBrush fromArgb(std::uint32_t argb) { return {QColor::fromRgba(argb)}; }
};

} // namespace formloom::platform
