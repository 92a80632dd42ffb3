#pragma once
// Which icon a layer row shows for its geometry type text.
#include <QString>

namespace formloom {

// Tested on the text in lower case, in this order: "point" (so "multipoint" too) a filled
// circle, "line" a polyline, "polygon" a pentagon outline, anything else a stack of layers.
enum class GeometryIconKind { point, line, polygon, layers };
GeometryIconKind geometryIconKind(const QString& geometryType);

} // namespace formloom
